// The terminal qk was started on: its modes saved once at start and put
// back whenever a child ended by a signal (a killed menu leaves raw mode,
// the alternate screen and mouse reporting behind), and handed to each
// child's process group while it runs, as a shell hands it to a job.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "batch/batch.h"
#include "core/ends.h"

namespace qk {
namespace {

struct SavedTerminal {
  int fd = -1;  // the terminal, -1 when qk has none
  bool haveModes = false;
  termios modes{};
  bool screenHeld = false;  // this loop entered the alternate screen
  char kept[4096];          // stderr lines to write again after it
  size_t keptLen = 0;
};

SavedTerminal term;

// Mouse reporting off, keypad and autowrap as usual, attributes reset,
// cursor shown: harmless whatever the child did.
constexpr char kReset[] = "\x1b[?1016l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b>\x1b[?7h\x1b[0m\x1b[?25h";
// The menu works on the alternate screen, saved the cursor on the way in
// and may have pushed keyboard flags; a command may have done none of it,
// so for a command the alternate screen is only left, the cursor not moved.
constexpr char kLeaveMenu[] = "\x1b[<u\x1b[?1049l";
constexpr char kLeaveCommand[] = "\x1b[?1047l";
// While the loop holds the alternate screen, the menu and the commands stay
// on it; 1047h enters it without clearing, and is nothing when already there.
constexpr char kLeaveMenuHeld[] = "\x1b[<u";
constexpr char kBackOnScreen[] = "\x1b[?1047h";

void WriteAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// tcsetpgrp and tcsetattr from a background group raise SIGTTOU unless it
// is blocked.
struct NoTtou {
  sigset_t old;
  NoTtou() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTTOU);
    sigprocmask(SIG_BLOCK, &s, &old);
  }
  ~NoTtou() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

}  // namespace

void SaveTerminal() {
  for (int fd : {0, 1, 2}) {
    if (isatty(fd)) {
      term.fd = fd;
      break;
    }
  }
  // All three redirected: the menu draws on the controlling terminal, which
  // its job must then hold.
  if (term.fd < 0) term.fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (term.fd >= 0) term.haveModes = tcgetattr(term.fd, &term.modes) == 0;
}

void RestoreTerminal(bool menu) {
  if (term.fd < 0) return;
  NoTtou guard;
  // After the menu, what its terminal still had to say (mouse reports) is
  // dropped; a command's type-ahead is the user's and stays.
  if (term.haveModes) tcsetattr(term.fd, menu ? TCSAFLUSH : TCSANOW, &term.modes);
  WriteAll(term.fd, kReset, sizeof kReset - 1);
  const char* leave = term.screenHeld ? (menu ? kLeaveMenuHeld : kBackOnScreen) : menu ? kLeaveMenu : kLeaveCommand;
  WriteAll(term.fd, leave, strlen(leave));
}

void EnterLoopScreen() {
  if (term.fd < 0 || term.screenHeld) return;
  const char* display = getenv("QKDISPLAY");
  if (display && *display && strcmp(display, "tty") != 0) return;
  struct stat sb;
  if (fstat(term.fd, &sb) != 0) return;
  char id[24];
  snprintf(id, sizeof id, "%lx", static_cast<unsigned long>(sb.st_rdev));
  const char* held = getenv(kLoopScreenVariable);
  if (held && strcmp(held, id) == 0) return;  // an outer loop's, on this terminal
  static constexpr char kEnter[] = "\x1b[?1049h\x1b[H\x1b[2J";
  WriteAll(term.fd, kEnter, sizeof kEnter - 1);
  setenv(kLoopScreenVariable, id, 1);
  term.screenHeld = true;
}

void LeaveLoopScreen() {
  if (!term.screenHeld) return;
  term.screenHeld = false;
  unsetenv(kLoopScreenVariable);
  static constexpr char kLeave[] = "\x1b[?1049l";
  WriteAll(term.fd, kLeave, sizeof kLeave - 1);
  WriteAll(2, term.kept, term.keptLen);
  term.keptLen = 0;
}

void BackOnLoopScreen() {
  if (term.screenHeld) WriteAll(term.fd, kBackOnScreen, sizeof kBackOnScreen - 1);
}

void SuspendLoopScreen() {
  static constexpr char kLeave[] = "\x1b[?1049l";
  if (term.screenHeld) WriteAll(term.fd, kLeave, sizeof kLeave - 1);
}

void ResumeLoopScreen() {
  static constexpr char kEnter[] = "\x1b[?1049h";
  if (term.screenHeld) WriteAll(term.fd, kEnter, sizeof kEnter - 1);
}

void KeepAfterLoop(const char* text, size_t len, bool relayed) {
  // A line that went to a file or a pipe is there already.
  if (!term.screenHeld || (!relayed && !isatty(2))) return;
  if (len > sizeof term.kept - term.keptLen) len = sizeof term.kept - term.keptLen;
  memcpy(term.kept + term.keptLen, text, len);
  term.keptLen += len;
}

void ForgetKeptLines() { term.keptLen = 0; }

int JobTerminal() {
  if (term.fd < 0) return -1;
  // Only the foreground job may pass the terminal on.
  return tcgetpgrp(term.fd) == getpgrp() ? term.fd : -1;
}

void GiveTerminal(int fd, pid_t group) {
  if (fd < 0) return;
  NoTtou guard;
  tcsetpgrp(fd, group);
}

void TakeTerminal(int fd) { GiveTerminal(fd, getpgrp()); }

}  // namespace qk

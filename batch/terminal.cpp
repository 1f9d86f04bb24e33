// The terminal qk was started on: its modes saved once at start and put
// back whenever a child ended by a signal (a killed menu leaves raw mode,
// the alternate screen and mouse reporting behind), handed to each child's
// process group while it runs, as a shell hands it to a job, and its
// alternate screen held for the whole loop.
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
#include "platform/backend.h"

namespace qk {
namespace {

struct SavedTerminal {
  int fd = -1;  // the terminal, -1 when qk has none
  bool haveModes = false;
  termios modes{};
  bool screenHeld = false;    // this loop entered the alternate screen
  bool onLoopScreen = false;  // this loop's or an outer loop's
  char kept[4096];            // stderr lines to write again after it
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
// The loop's own entry and exit: the cursor saved and put back with it.
constexpr char kAltScreenOn[] = "\x1b[?1049h";
constexpr char kAltScreenOff[] = "\x1b[?1049l";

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
  const char* leave = term.onLoopScreen ? (menu ? kLeaveMenuHeld : kBackOnScreen)
                      : menu            ? kLeaveMenu
                                        : kLeaveCommand;
  WriteAll(term.fd, leave, strlen(leave));
}

void EnterLoopScreen() {
  // Only a loop in the foreground whose menu draws on this terminal.
  if (JobTerminal() < 0 || term.onLoopScreen) return;
  const char* script = getenv("QKINPUT");
  const DisplayHost host{isatty(0) == 1, isatty(1) == 1, script && *script, true};
  Display display;
  if (!ChooseDisplay(getenv("QKDISPLAY"), host, &display) || display != Display::Tty) return;
  struct stat sb;
  if (fstat(term.fd, &sb) != 0) return;
  char id[24];
  snprintf(id, sizeof id, "%lx", static_cast<unsigned long>(sb.st_rdev));
  term.onLoopScreen = true;
  const char* held = getenv(kLoopScreenVariable);
  if (held && strcmp(held, id) == 0) return;  // an outer loop's, on this terminal
  WriteAll(term.fd, kAltScreenOn, sizeof kAltScreenOn - 1);
  setenv(kLoopScreenVariable, id, 1);
  term.screenHeld = true;
}

void LeaveLoopScreen() {
  if (term.screenHeld) {
    unsetenv(kLoopScreenVariable);
    WriteAll(term.fd, kAltScreenOff, sizeof kAltScreenOff - 1);
  }
  term.screenHeld = term.onLoopScreen = false;
  WriteAll(2, term.kept, term.keptLen);
  term.keptLen = 0;
}

void BackOnLoopScreen() {
  if (term.onLoopScreen) WriteAll(term.fd, kBackOnScreen, sizeof kBackOnScreen - 1);
}

void SuspendLoopScreen() {
  if (term.screenHeld) WriteAll(term.fd, kAltScreenOff, sizeof kAltScreenOff - 1);
}

void ResumeLoopScreen() {
  if (term.screenHeld) WriteAll(term.fd, kAltScreenOn, sizeof kAltScreenOn - 1);
}

void KeepAfterLoop(const char* text, size_t len, bool relayed) {
  // The menu's own line has been written nowhere yet; qk's went to stderr,
  // and only one on this loop's screen goes there again.
  if (!relayed && !(term.screenHeld && isatty(2))) return;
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

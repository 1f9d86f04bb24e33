/*
 * Puts a terminal into raw mode and gives its saved modes back at a normal end, on a fatal signal
 * or around a stop. Opening saves the modes into one file-wide record, which the signal handlers
 * share with the ordinary calls because a handler gets no argument of ours. Handlers for resize
 * and continue only set flags and write a byte to a pipe; the wait call polls that pipe beside the
 * terminal, and the caller then collects the flags. Opening has to come first, since it fills the
 * record and the descriptors that the rest uses.
 */
#include "platform/tty/tty_term.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/ends.h"

namespace qk {

namespace {

// What a signal handler needs to put the terminal back. It has to live
// outside the program state: a handler reaches nothing else.
struct Restore {
  // 0 when there is nothing to restore, 1 while raw mode is on, 2 while stopped with raw mode due
  // back on SIGCONT.
  volatile sig_atomic_t active;
  int inFd, outFd;
  termios saved, raw;
  const char* volatile leave;
  volatile size_t leaveLen;
  int wakeWrite;
  volatile sig_atomic_t resized, resumed;
  bool atexitDone;
  volatile pid_t loopPid;  // the parent loop that holds the screen, or 0
};
Restore g{};

constexpr char kOrphanScreenOff[] = "\x1b[?1049l";
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      // An interrupted write is retried; a full non-blocking terminal is waited for in steps of
      // 100 ms. Any other error drops the rest.
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pf{fd, POLLOUT, 0};
        poll(&pf, 1, 100);
        continue;
      }
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void RestoreNow() {
  if (!g.active) return;
  // Cleared before the work, so a second signal or the exit hook arriving later finds nothing left
  // to do.
  g.active = 0;
  if (g.leave) WriteAll(g.outFd, g.leave, g.leaveLen);
  // A process whose parent dies gets a new parent, so a changed getppid() means the loop is gone.
  if (g.loopPid != 0 && getppid() != g.loopPid) WriteAll(g.outFd, kOrphanScreenOff, sizeof kOrphanScreenOff - 1);
  tcsetattr(g.inFd, TCSANOW, &g.saved);
}

void Wake() {
  if (g.wakeWrite >= 0) {
    // The handler may interrupt code that is about to read errno, so the write must not change it.
    int saved = errno;
    char b = 1;
    ssize_t r = write(g.wakeWrite, &b, 1);
    (void)r;
    errno = saved;
  }
}

void OnFatal(int sig) {
  RestoreNow();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered once the handler returns: the usual death, core and all
}

void OnWinch(int) {
  g.resized = 1;
  Wake();
}

void OnStop(int) {
  // RestoreNow clears active, so its old value is taken first.
  bool was = g.active;
  RestoreNow();
  g.active = was ? 2 : 0;  // remembered for SIGCONT
  signal(SIGTSTP, SIG_DFL);
  // SIGTSTP is blocked while its own handler runs, so the stop happens when this returns, with the
  // modes already restored.
  raise(SIGTSTP);
}

void OnCont(int) {
  if (g.active == 2) {
    tcsetattr(g.inFd, TCSANOW, &g.raw);
    g.active = 1;
    g.resumed = 1;
    Wake();
  }
  // OnStop set the default action in order to stop; the next Ctrl+Z signal needs the handler
  // again.
  signal(SIGTSTP, OnStop);
}

void Install(int sig, void (*fn)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

void AtExit() { RestoreNow(); }

}  // namespace

bool TtyTermOpen(TtyTerm& t, const char* leave, size_t leaveLen, char* err, size_t errCap) {
  t.ownFd = -1;
  t.wakeRead = -1;
  t.raw = false;
  // Reading the modes of stdin is what asks whether it is a terminal: each
  // is asked once.
  termios saved;
  if (tcgetattr(0, &saved) == 0 && isatty(1)) {
    t.in = 0;
    t.out = 1;
  } else {
    int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      std::snprintf(err, errCap, "qk: QKDISPLAY=tty needs a terminal");
      return false;
    }
    t.in = t.out = t.ownFd = fd;
  }
  if (t.in != 0 && tcgetattr(t.in, &saved) != 0) {
    std::snprintf(err, errCap, "qk: QKDISPLAY=tty: cannot read the terminal's modes");
    if (t.ownFd >= 0) close(t.ownFd);
    return false;
  }
  int pipeFds[2];
  // Non-blocking at both ends: a full pipe cannot stall a handler, and draining ends once it is
  // empty. Without a pipe, -1 makes Wake do nothing and the wait poll the terminal alone.
  if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) pipeFds[0] = pipeFds[1] = -1;
  t.wakeRead = pipeFds[0];
  g.wakeWrite = pipeFds[1];
  g.inFd = t.in;
  g.outFd = t.out;
  g.saved = saved;
  g.leave = leave;
  g.leaveLen = leaveLen;
  g.resized = 0;
  g.resumed = 0;
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // ISIG off: Ctrl+C, Ctrl+Z and Ctrl+\ arrive as bytes, not signals.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  // With both at 0, a read returns at once even when no byte is there.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  g.raw = raw;
  for (int sig : kFatalSignals) Install(sig, OnFatal, SA_RESETHAND);
  Install(SIGWINCH, OnWinch, SA_RESTART);
  Install(SIGTSTP, OnStop, SA_RESTART);
  Install(SIGCONT, OnCont, SA_RESTART);
  if (!g.atexitDone) {
    std::atexit(AtExit);
    g.atexitDone = true;
  }
  if (tcsetattr(t.in, TCSANOW, &raw) != 0) {
    std::snprintf(err, errCap, "qk: QKDISPLAY=tty: cannot set the terminal's modes");
    return false;
  }
  g.active = 1;
  t.raw = true;
  return true;
}

void TtyTermSetLoopScreen(bool held) { g.loopPid = held ? getppid() : 0; }

void TtyTermSetLeave(const char* leave, size_t leaveLen) {
  g.leave = nullptr;  // never a half-updated pair for a handler
  g.leaveLen = leaveLen;
  g.leave = leave;
}

void TtyTermClose(TtyTerm& t) {
  if (t.raw) {
    g.leave = nullptr;  // the caller wrote its own ending
    RestoreNow();
    t.raw = false;
  }
  // Handlers go before the pipe is closed, so none can write to a closed or reused descriptor.
  for (int sig : kFatalSignals) signal(sig, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  if (t.wakeRead >= 0) close(t.wakeRead);
  if (g.wakeWrite >= 0) close(g.wakeWrite);
  t.wakeRead = g.wakeWrite = -1;
  if (t.ownFd >= 0) close(t.ownFd);
  t.ownFd = -1;
}

bool TtyTermSize(const TtyTerm& t, int* cols, int* rows) {
  winsize ws{};
  if (ioctl(t.out, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
  *cols = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

int TtyTermRead(TtyTerm& t, uint8_t* buf, size_t cap) {
  ssize_t n = read(t.in, buf, cap);
  return n > 0 ? static_cast<int>(n) : 0;
}

bool TtyTermWait(TtyTerm& t, int timeoutMs) {
  pollfd pf[2] = {{t.in, POLLIN, 0}, {t.wakeRead, POLLIN, 0}};
  // A signal makes poll fail with n below 0, which returns true like a timeout.
  int n = poll(pf, t.wakeRead >= 0 ? 2 : 1, timeoutMs);
  if (n > 0 && t.wakeRead >= 0 && (pf[1].revents & POLLIN)) {
    char drain[16];
    while (read(t.wakeRead, drain, sizeof drain) > 0) {
    }
  }
  // A terminal that hung up reports it at once, forever: no more waiting.
  return !(n > 0 && (pf[0].revents & (POLLHUP | POLLERR | POLLNVAL)));
}

void TtyTermWrite(TtyTerm& t, const char* data, size_t len) { WriteAll(t.out, data, len); }

bool TtyTermTakeResize() {
  if (!g.resized) return false;
  g.resized = 0;
  return true;
}

bool TtyTermTakeResume(TtyTerm&) {
  if (!g.resumed) return false;
  g.resumed = 0;
  return true;
}

bool TtyLoopHoldsScreen(int fd) {
  const char* held = std::getenv(kLoopScreenVariable);
  struct stat sb;
  if (held == nullptr || *held == 0 || fstat(fd, &sb) != 0 || !S_ISCHR(sb.st_mode)) return false;
  char* end = nullptr;
  unsigned long id = std::strtoul(held, &end, 16);
  // The variable holds the device number in hex, and the whole text must parse: "8801" matches
  // st_rdev 0x8801, "8801x" matches nothing.
  return *end == 0 && id == static_cast<unsigned long>(sb.st_rdev);
}

int64_t TtyNowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // 12 s and 345678901 ns give 12345. The monotonic clock keeps timeouts unaffected by changes to
  // the date.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace qk

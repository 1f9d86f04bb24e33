// Child processes: each runs in a process group of its own, which holds the
// terminal while it runs (so Ctrl+C from the keyboard reaches the command
// alone), and every ending signal sent to qk is passed on to that group.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/batch.h"
#include "core/ends.h"
#include "platform/window/window_wire.h"

namespace qk {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
// What the child gets with the default action again.
constexpr int kChildDefaults[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU};

// The values a signal handler may touch.
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t childGroup = 0;

void OnEndSignal(int sig) {
  if (pendingSignal == 0) pendingSignal = sig;
  pid_t g = childGroup;
  if (g > 0) kill(-g, sig);
}

sigset_t EndSignalSet() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : kEndSignals) sigaddset(&s, sig);
  return s;
}

// Inside the loop's window only a pass gets the window's socket (kept
// close-on-exec for everything else). A command sees a terminal, the
// window's: a menu it starts draws there as in any terminal.
void HandWindowOn(bool menu) {
  const char* v = getenv(kWindowFdVar);
  if (v == nullptr) return;
  char* end = nullptr;
  const long fd = strtol(v, &end, 10);
  if (menu) {
    if (*end == '\0' && fd > 2 && fd < (1L << 20)) fcntl(static_cast<int>(fd), F_SETFD, 0);
    return;
  }
  unsetenv(kWindowFdVar);
  const char* display = getenv("QKDISPLAY");
  if (display != nullptr && strcmp(display, "window") == 0) setenv("QKDISPLAY", "tty", 1);
}

[[noreturn]] void ExecChild(const char* path, char* const argv[], int jobTty, int endFd, int errFd,
                            const BatchState* env, bool menu, pid_t loop, const char* const* extra) {
  setpgid(0, 0);
  // The menu holds the terminal in its own modes: should qk die (SIGKILL
  // leaves it no handler), the menu gets a hang-up, puts the terminal back
  // and ends. qk forks from its one thread, and the setting lasts through
  // exec; a qk that died before this line is caught by the check after it.
  if (menu && (prctl(PR_SET_PDEATHSIG, SIGHUP) != 0 || getppid() != loop)) _exit(129);
  if (jobTty >= 0) tcsetpgrp(jobTty, getpid());  // SIGTTOU is still blocked here
  for (int sig : kChildDefaults) signal(sig, SIG_DFL);
  HandWindowOn(menu);
  if (endFd >= 0) {
    fcntl(endFd, F_SETFD, 0);
    char num[16];
    snprintf(num, sizeof num, "%d", endFd);
    setenv(kEndFdVariable, num, 1);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Built after the variables above are set, so the child gets them too.
  if (env) execve(path, argv, ChildEnvironment(*env, menu, extra));
  else execv(path, argv);
  int e = errno;
  if (write(errFd, &e, sizeof e) < 0) e = 0;
  _exit(127);
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a PAUSE that waits gives up
  for (int sig : kEndSignals) sigaction(sig, &sa, nullptr);
  // qk stops when its job is stopped; its own reads never stop it.
  signal(SIGTTIN, SIG_IGN);
}

int PendingSignal() { return pendingSignal; }

ChildEnd SpawnWait(const char* path, char* const argv[], bool menu, const BatchState* env,
                   const char* const* extra) {
  ChildEnd end{};
  int endPipe[2] = {-1, -1};
  if (menu && pipe2(endPipe, O_CLOEXEC) != 0) endPipe[0] = endPipe[1] = -1;
  // Close-on-exec: it stays empty unless exec fails, then it holds errno.
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    if (endPipe[0] >= 0) close(endPipe[0]), close(endPipe[1]);
    end.status = -1;
    end.startErrno = errno;
    return end;
  }
  int tty = JobTerminal();
  // Blocked across the fork: a signal that comes now is passed on once the
  // child's group is known.
  sigset_t block = EndSignalSet(), old;
  sigaddset(&block, SIGTTOU);
  sigaddset(&block, SIGCHLD);
  sigprocmask(SIG_BLOCK, &block, &old);
  pid_t self = getpid();
  pid_t pid = fork();
  if (pid == 0) ExecChild(path, argv, tty, endPipe[1], errPipe[1], env, menu, self, extra);
  int forkErrno = errno;
  if (endPipe[1] >= 0) close(endPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (endPipe[0] >= 0) close(endPipe[0]);
    close(errPipe[0]);
    end.status = -1;
    end.startErrno = forkErrno;
    return end;
  }
  setpgid(pid, pid);  // both sides set it, so neither has to wait for the other
  if (tty >= 0) GiveTerminal(tty, pid);
  childGroup = pid;
  if (pendingSignal != 0) kill(-pid, pendingSignal);
  sigprocmask(SIG_SETMASK, &old, nullptr);

  int status = 0;
  for (;;) {
    pid_t w = waitpid(pid, &status, WUNTRACED);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      status = -1;
      break;
    }
    if (!WIFSTOPPED(status)) break;
    // Ctrl+Z: the whole loop stops as one job; on fg the command goes on.
    if (tty >= 0) TakeTerminal(tty);
    SuspendLoopScreen();
    raise(SIGTSTP);
    ResumeLoopScreen();
    if (tty >= 0) GiveTerminal(tty, pid);
    kill(-pid, SIGCONT);
  }
  childGroup = 0;
  if (tty >= 0) TakeTerminal(tty);
  if (!menu) BackOnLoopScreen();

  int execErrno = 0;
  ssize_t got;
  do got = read(errPipe[0], &execErrno, sizeof execErrno); while (got < 0 && errno == EINTR);
  close(errPipe[0]);
  if (got == static_cast<ssize_t>(sizeof execErrno)) {
    status = -1;
    end.startErrno = execErrno;
  }
  if (endPipe[0] >= 0) {
    char c = 0;
    end.errorEnd = read(endPipe[0], &c, 1) == 1 && c == 'E';
    // The error line that follows, when the menu handed it over.
    char line[1024];
    for (ssize_t n; end.errorEnd && (n = read(endPipe[0], line, sizeof line)) > 0;)
      KeepAfterLoop(line, static_cast<size_t>(n), true);
    close(endPipe[0]);
  }
  if (status == -1) {
    end.status = -1;
  } else if (WIFEXITED(status)) {
    end.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
    end.status = 128 + end.signal;
    RestoreTerminal(menu);
  }
  return end;
}

}  // namespace qk

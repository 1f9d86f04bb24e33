// Child processes: started directly (no shell for QK_EXE), with Ctrl+C
// going to the child alone; this process ignores SIGINT so the loop goes on
// with the next line after an interrupted command.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "batch/batch.h"

extern char** environ;

namespace qk {
namespace {

// Set by SIGINT; the one value a signal handler may touch.
volatile sig_atomic_t breakSeen = 0;

void OnBreak(int) { breakSeen = 1; }

}  // namespace

void InstallBreakHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnBreak;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a PAUSE that waits on a pipe gives up
  sigaction(SIGINT, &sa, nullptr);
}

bool TakeBreak() {
  bool seen = breakSeen != 0;
  breakSeen = 0;
  return seen;
}

int SpawnWait(const char* path, char* const argv[]) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t def, none;
  sigemptyset(&def);
  sigaddset(&def, SIGINT);
  sigaddset(&def, SIGQUIT);
  sigaddset(&def, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &def);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid;
  int rc = posix_spawn(&pid, path, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A Ctrl+C while the child ran was the child's.
  breakSeen = 0;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace qk

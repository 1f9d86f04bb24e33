// Finding a session's processes through /proc: a process that ends while
// it is being looked at is simply not there.
#include "batch/window_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qk {

namespace {

// The state, process group and session of a process from /proc/PID/stat;
// false when it is gone or unreadable. The name in parentheses may hold
// any byte, so the fields are counted from its last ')'.
bool ReadStat(const char* pid, char* state, pid_t* group, pid_t* session) {
  char path[300];
  std::snprintf(path, sizeof path, "/proc/%.255s/stat", pid);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = 0;
  const char* end = std::strrchr(buf, ')');
  if (end == nullptr) return false;
  int ppid = 0, pgrp = 0, sid = 0;
  if (std::sscanf(end + 1, " %c %d %d %d", state, &ppid, &pgrp, &sid) != 4) return false;
  *group = pgrp;
  *session = sid;
  return true;
}

}  // namespace

int SignalSession(pid_t leader, int sig, pid_t skip) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  // Each group once: a command's trap on the signal runs once.
  constexpr int kGroups = 256;
  pid_t signalled[kGroups];
  int groups = 0, live = 0;
  while (const dirent* e = readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    char state = 0;
    pid_t group = 0, session = 0;
    if (!ReadStat(e->d_name, &state, &group, &session) || session != leader || state == 'Z') continue;
    ++live;
    if (group <= 0 || group == skip) continue;
    bool done = false;
    for (int i = 0; i < groups && !done; ++i) done = signalled[i] == group;
    if (done) continue;
    kill(-group, sig);
    if (groups < kGroups) signalled[groups++] = group;
  }
  closedir(proc);
  return live;
}

}  // namespace qk

// The machine's processes as the tests look for them: the ones below a
// process (what a program started), the ones working in a folder (what a
// test's programs left behind, even once reparented), and their states
// (stopped, waiting for input, ready for a signal), so a test waits for a
// state instead of for a time. Processes come and
// go while /proc is read: one that ends mid-scan is simply not there.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace qk::test {

struct ProcessInfo {
  int pid = 0;
  int ppid = 0;
  int pgrp = 0;         // its process group
  int tty = 0;          // its controlling terminal's device number (0: none)
  int foreground = 0;   // the foreground group of that terminal
  char state = '?';     // R, S, D, T, Z ... as /proc/PID/stat says
  std::string comm;     // the name, without the newline
  std::string cmdline;  // the arguments, each ended by a NUL
  std::string cwd;      // the working folder ("" when it cannot be read)
};

// One process, or false when it is gone (or a zombie: it has ended and
// only waits to be reaped, so it runs nothing and holds nothing).
inline bool ReadProcess(int pid, ProcessInfo* out) {
  const std::string base = "/proc/" + std::to_string(pid);
  const std::string stat = ReadFile(base + "/stat");
  // "PID (COMM) S PPID ...": the name may hold blanks and parentheses.
  const size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) return false;
  ProcessInfo p;
  p.pid = pid;
  p.comm = stat.substr(open + 1, close - open - 1);
  p.state = stat[close + 2];
  char* after = nullptr;
  p.ppid = static_cast<int>(std::strtol(stat.c_str() + close + 4, &after, 10));
  p.pgrp = static_cast<int>(std::strtol(after, &after, 10));
  std::strtol(after, &after, 10);  // the session
  p.tty = static_cast<int>(std::strtol(after, &after, 10));
  p.foreground = static_cast<int>(std::strtol(after, nullptr, 10));
  if (p.state == 'Z' || p.state == 'X') return false;
  p.cmdline = ReadFile(base + "/cmdline");
  char cwd[4096];
  const ssize_t n = readlink((base + "/cwd").c_str(), cwd, sizeof cwd - 1);
  if (n > 0) p.cwd.assign(cwd, static_cast<size_t>(n));
  *out = p;
  return true;
}

// The state letter of a process ('T' stopped, 'S' asleep ...), 0 when it
// is gone.
inline char StateOf(int pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// Whether a process has a handler for `signal` (its SigCgt mask): it is
// ready for the signal, not killed by it.
inline bool Catches(int pid, int signal) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("\nSigCgt:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::strtoull(status.c_str() + at + 9, nullptr, 16);
  return (mask >> (signal - 1)) & 1;
}

// The system call a sleeping process is in (/proc/PID/syscall: "NUMBER
// ARG1 ..."), -1 when it is not asleep in one; its first argument.
inline long SleepsIn(int pid, unsigned long long* arg1 = nullptr) {
  if (StateOf(pid) != 'S') return -1;
  const std::string call = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
  char* end = nullptr;
  const long number = std::strtol(call.c_str(), &end, 10);
  if (end == call.c_str()) return -1;
  if (arg1 != nullptr) *arg1 = std::strtoull(end, nullptr, 16);
  return number;
}

// Whether a process sleeps in a read of descriptor `fd`.
inline bool ReadingFrom(int pid, int fd) {
  unsigned long long arg = 0;
  return SleepsIn(pid, &arg) == SYS_read && arg == static_cast<unsigned long long>(fd);
}

// Whether a process sleeps waiting for input: in a read, or in a wait for
// descriptors to become readable (poll, select, epoll).
inline bool WaitsForInput(int pid) {
  const long number = SleepsIn(pid);
  for (long waits : {static_cast<long>(SYS_read), static_cast<long>(SYS_ppoll), static_cast<long>(SYS_pselect6),
                     static_cast<long>(SYS_epoll_pwait)
#ifdef SYS_poll
                     , static_cast<long>(SYS_poll), static_cast<long>(SYS_select), static_cast<long>(SYS_epoll_wait)
#endif
       })
    if (number == waits) return true;
  return false;
}

// Whether a process sleeps until one of its children ends (a shell that
// runs the program).
inline bool WaitsForChild(int pid) {
  const long number = SleepsIn(pid);
  return number == SYS_wait4 || number == SYS_waitid;
}

// Every live process.
inline std::vector<ProcessInfo> AllProcesses() {
  std::vector<ProcessInfo> all;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return all;
  while (dirent* e = readdir(proc)) {
    const int pid = std::atoi(e->d_name);
    ProcessInfo p;
    if (pid > 0 && ReadProcess(pid, &p)) all.push_back(p);
  }
  closedir(proc);
  return all;
}

// The live processes below `ancestor`: its children, theirs, and so on.
inline std::vector<ProcessInfo> ProcessesBelow(int ancestor) {
  const std::vector<ProcessInfo> all = AllProcesses();
  std::map<int, int> parent;
  for (const ProcessInfo& p : all) parent[p.pid] = p.ppid;
  std::vector<ProcessInfo> below;
  for (const ProcessInfo& p : all) {
    int up = p.ppid;
    for (int hops = 0; up > 1 && up != ancestor && hops < 64; ++hops) {
      auto it = parent.find(up);
      up = it == parent.end() ? 0 : it->second;
    }
    if (up == ancestor && p.pid != ancestor) below.push_back(p);
  }
  return below;
}

// The live processes whose working folder is `folder`: a test's programs
// and whatever they left behind, wherever it was reparented to.
inline std::vector<ProcessInfo> ProcessesWorkingIn(const std::string& folder) {
  std::vector<ProcessInfo> found;
  for (ProcessInfo& p : AllProcesses())
    if (p.cwd == folder) found.push_back(p);
  return found;
}

// Whether the program in the foreground of a terminal (its device, the
// slave side: "/dev/pts/3") has read every byte typed and waits for more:
// every process of the foreground group sleeps waiting for input, or for
// a child that does. What it drew in answer to the keys has been written
// by then.
inline bool TerminalIdle(const std::string& tty) {
  struct stat device;
  if (stat(tty.c_str(), &device) != 0) return false;
  const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int pending = -1;
  const bool read = ioctl(fd, FIONREAD, &pending) == 0;
  close(fd);
  if (!read || pending != 0) return false;
  // The terminal's foreground group, as its processes know it (only a
  // terminal's own processes may ask the terminal itself).
  const std::vector<ProcessInfo> all = AllProcesses();
  int group = 0;
  for (const ProcessInfo& p : all)
    if (static_cast<dev_t>(p.tty) == device.st_rdev && p.foreground > 0) group = p.foreground;
  int members = 0;
  for (const ProcessInfo& p : all) {
    if (group == 0 || p.pgrp != group || WaitsForChild(p.pid)) continue;
    ++members;
    if (!WaitsForInput(p.pid)) return false;
  }
  return members > 0;
}

}  // namespace qk::test

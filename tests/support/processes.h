// The machine's processes as the tests look for them: the ones below a
// process (what a program started) and the ones working in a folder (what
// a test's programs left behind, even once reparented). Processes come and
// go while /proc is read: one that ends mid-scan is simply not there.
#pragma once
#include <dirent.h>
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
  p.ppid = std::atoi(stat.c_str() + close + 4);
  if (p.state == 'Z' || p.state == 'X') return false;
  p.cmdline = ReadFile(base + "/cmdline");
  char cwd[4096];
  const ssize_t n = readlink((base + "/cwd").c_str(), cwd, sizeof cwd - 1);
  if (n > 0) p.cwd.assign(cwd, static_cast<size_t>(n));
  *out = p;
  return true;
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

}  // namespace qk::test

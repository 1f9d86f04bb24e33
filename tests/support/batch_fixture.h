// Runs the real qk binary over small batch files in a temporary folder that
// is mapped as drive A.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sjis.h"
#include "tests/support/sandbox.h"
#include "tests/support/temp_dir.h"

namespace qk::test {

struct QkRun {
  int status = -1;  // exit code, or 128 + signal
  std::string out, err;
};

// Text given as UTF-8 with "\n" line ends becomes Shift-JIS with CR LF.
inline std::string Dos(const std::string& utf8) {
  // A line gets CR LF only if a newline followed it, so "a\nb" becomes "a\r\nb" with nothing added
  // after b.
  std::string out;
  size_t i = 0;
  // The bound takes in the end of the text: "a\n" has one more turn at i = 2 with an empty piece,
  // which adds no line end.
  while (i <= utf8.size()) {
    size_t nl = utf8.find('\n', i);
    if (nl == std::string::npos) nl = utf8.size();
    uint8_t buf[4096];
    size_t n = Utf8ToSjis(utf8.data() + i, nl - i, buf, sizeof buf);
    out.append(reinterpret_cast<char*>(buf), n);
    if (nl < utf8.size()) out += "\r\n";
    i = nl + 1;
  }
  return out;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

inline bool Exists(const std::string& path) {
  struct stat sb;
  return stat(path.c_str(), &sb) == 0;
}

class QkFixture : public ::testing::Test {
 protected:
  TempDir temp_{"qkbatch"};
  std::string root;   // the temporary folder
  std::string drive;  // root/A, drive A
  std::map<std::string, std::string> env;

  void SetUp() override {
    root = temp_.path();
    drive = root + "/A";
    mkdir(drive.c_str(), 0755);
    mkdir((root + "/home").c_str(), 0755);
    env = {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
           {"HOME", root + "/home"},
           {"TMPDIR", root},  // where a loop without QKTMP makes its own folder
           {"QKDRIVE_A", drive},
           {"QKTMP", "A:\\"},
           {"QKLIB", "A:\\MENU.LB"},
           {"QK_EXE_OVERRIDE", root + "/fake_exe"},
           {"LANGUAGE", "ja"}};  // the screens compared are Japanese
  }

  // A file on drive A, given as UTF-8 lines.
  void Bat(const std::string& name, const std::string& utf8) { WriteAll(drive + "/" + name, Dos(utf8)); }

  // The stand-in for qk_exe: a shell script.
  void FakeExe(const std::string& script) {
    std::string path = root + "/fake_exe";
    WriteAll(path, "#!/bin/sh\n" + script);
    // A file newly made by WriteAll has no execute bit, and the script could not be executed
    // without it.
    chmod(path.c_str(), 0755);
  }

  // `tag` keeps the output of loops that run side by side apart.
  // `program`: another program than qk (a shell for a pipeline).
  pid_t Start(const std::vector<std::string>& args, const std::string& cwd = "", const std::string& tag = "",
              const std::string& program = QK_BATCH_PATH) {
    std::vector<std::string> envs;
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    std::string outPath = root + "/stdout" + tag, errPath = root + "/stderr" + tag;
    pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      int in = open("/dev/null", O_RDONLY);
      int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (chdir((cwd.empty() ? drive : cwd).c_str()) != 0) _exit(126);
      std::vector<char*> argv, envp;
      std::string prog = program;
      argv.push_back(prog.data());
      std::vector<std::string> a = args;
      for (auto& s : a) argv.push_back(s.data());
      argv.push_back(nullptr);
      for (auto& s : envs) envp.push_back(s.data());
      envp.push_back(nullptr);
      execve(prog.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    setpgid(pid, pid);
    return pid;
  }

  // The tag must be the one given to Start, or another loop's output is read. Both files are read
  // after qk has ended, so its own output is complete.
  QkRun Wait(pid_t pid, int seconds = 30, const std::string& tag = "") {
    QkRun r;
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      pid_t w = waitpid(pid, &status, WNOHANG);
      if (w == pid) break;
      if (std::chrono::steady_clock::now() > end) {
        // The negative number kills the whole group, so that programs started by qk do not outlive
        // it. The blocking waitpid then reaps qk and fills status, which gives 128 + 9 = 137 for
        // the kill.
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "qk did not end within " << seconds << " s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadAll(root + "/stdout" + tag);
    r.err = ReadAll(root + "/stderr" + tag);
    return r;
  }

  QkRun Qk(const std::vector<std::string>& args = {}, const std::string& cwd = "") {
    return Wait(Start(args, cwd));
  }

  // qk with an event script on one descriptor that every pass inherits and
  // reads on from (QKINPUT).
  QkRun QkWithEvents(const std::string& events) {
    WriteAll(root + "/events", events);
    int fd = open((root + "/events").c_str(), O_RDONLY);  // inherited, not close-on-exec
    if (fd < 0) return QkRun{-1, "", "events not opened"};
    env["QKINPUT"] = std::to_string(fd);
    QkRun r = Qk();
    close(fd);
    return r;
  }
};

}  // namespace qk::test

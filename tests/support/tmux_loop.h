// The whole launcher loop in a real terminal: the batch processor qk in a
// tmux session of its own (a private server socket), the menu drawn with
// QKDISPLAY=tty, driven with send-keys and read with capture-pane. Every
// wait polls the pane against a deadline.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/processes.h"
#include "tests/support/require.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace qk::test {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Whether one line of `capture-pane -e` output has the underline attribute
// switched on anywhere (the selected row's label and title are underlined
// in the default colours).
inline bool Underlined(const std::string& line) {
  for (size_t at = line.find("\x1b["); at != std::string::npos; at = line.find("\x1b[", at + 2)) {
    size_t end = line.find('m', at);
    if (end == std::string::npos) break;
    std::vector<int> params;
    std::istringstream in(line.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(in, p, ';');) params.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
    for (size_t k = 0; k < params.size(); ++k) {
      if ((params[k] == 38 || params[k] == 48) && k + 1 < params.size()) {
        k += params[k + 1] == 5 ? 2 : 4;  // a colour's own numbers
        continue;
      }
      if (params[k] == 4) return true;
    }
  }
  return false;
}

class TtyLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    QK_REQUIRE(std::system("tmux -V >/dev/null 2>&1") == 0, "tmux", "tmux");
    dir_ = temp_.path();
    drive_ = dir_ + "/a";
    std::filesystem::create_directory(drive_);
    std::filesystem::create_directory(dir_ + "/home");
    tmux_ = "tmux -S " + ShellQuote(dir_ + "/sock") + " -f /dev/null ";
  }

  void TearDown() override {
    if (dir_.empty()) return;
    RunUnchecked(tmux_ + "kill-server >/dev/null 2>&1");
  }

  // Starts qk in a fresh 80 x 25 terminal. The wrapper records the
  // terminal's modes before and after and qk's exit status; its trap keeps
  // it alive through a Ctrl+C (a handler, not an ignore, so the commands
  // qk starts still take the signal). `tail` follows qk's path on its
  // command line (words, a redirection); `lead` runs in the terminal first.
  void Start(const std::string& moreEnv = "", const std::string& tail = "", const std::string& lead = "") {
    std::string env = "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + ShellQuote(dir_ + "/home") +
                      " TMPDIR=" + ShellQuote(dir_) + " TERM=xterm-256color QKDRIVE_A=" + ShellQuote(drive_) +
                      " 'QKLIB=A:\\MENU.LB' 'QKTMP=A:\\' QKDISPLAY=tty LANGUAGE=ja " + moreEnv + " " + ShellQuote(QK_BATCH_PATH) + tail;
    std::string script = "cd " + ShellQuote(dir_) + "; trap : INT; stty -a > before; " + lead + env +
                         "; echo $? > code; stty -a > after; sleep 60";
    std::ofstream(dir_ + "/run.sh") << script;
    std::string cmd = tmux_ + "new-session -d -s qk -x 80 -y 25 " + ShellQuote("sh " + ShellQuote(dir_ + "/run.sh"));
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // The pane's value of a tmux format ("#{alternate_on}").
  std::string Pane(const std::string& format) {
    std::string out = dir_ + "/format";
    RunUnchecked(tmux_ + "display -p -t qk " + ShellQuote(format) + " > " + ShellQuote(out) + " 2>/dev/null");
    std::string v = ReadFile(out);
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  }
  // A process of the loop by its name: under the pane's shell.
  int LoopProcess(const std::string& name) { return Descendant(std::atoi(Pane("#{pane_pid}").c_str()), name); }
  // The loop's exit code once it has ended ("" before).
  std::string ExitCode() {
    if (!Until([&] { return !ReadFile(dir_ + "/after").empty(); })) return "";
    std::string c = ReadFile(dir_ + "/code");
    while (!c.empty() && c.back() == '\n') c.pop_back();
    return c;
  }

  // The pane's text; wrapped lines are joined.
  std::string Capture(bool attributes = false) {
    std::string out = dir_ + "/pane";
    RunUnchecked(tmux_ + "capture-pane -p -J " + (attributes ? "-e " : "") + "-t qk > " + ShellQuote(out) + " 2>/dev/null");
    return ReadFile(out);
  }

  void Keys(const std::string& keys) { RunUnchecked(tmux_ + "send-keys -t qk " + keys); }
  void Text(const std::string& text) { RunUnchecked(tmux_ + "send-keys -t qk -l " + ShellQuote(text)); }

  // Polls until `done` holds, for at most `seconds`.
  bool Until(const std::function<bool()>& done, int seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }

  bool Shows(const std::string& text) { return Capture().find(text) != std::string::npos; }
  bool WaitFor(const std::string& text) {
    return Until([&] { return Shows(text); });
  }

  // The menu is up (its title row) with the selection on text row `row`.
  bool MenuWithSelection(int row) {
    return Until([&] {
      std::vector<std::string> lines = Lines(Capture(true));
      if (lines.size() < 22 || lines[0].find("Ver 2.01") == std::string::npos) return false;
      for (int r = 2; r <= 21; ++r)
        if (Underlined(lines[r]) != (r == row)) return false;
      return true;
    });
  }

  // A `sleep 30` started by this test's processor (found by its working
  // folder, which no other test shares).
  bool SleepRunning() {
    for (const ProcessInfo& p : ProcessesWorkingIn(dir_))
      if (p.cmdline == std::string("sleep\0" "30\0", 9)) return true;
    return false;
  }

  // A process of this test's loop named `name` (its comm), found by its
  // working folder, which no other test shares; it may have outlived qk.
  bool RunningHere(const std::string& name) {
    for (const ProcessInfo& p : ProcessesWorkingIn(dir_))
      if (p.comm == name) return true;
    return false;
  }

  // A new terminal for the next Start.
  // A server of its own each time: the last one may still be going away.
  void Restart() {
    RunUnchecked(tmux_ + "kill-server >/dev/null 2>&1");
    for (const char* f : {"/after", "/code", "/before"}) unlink((dir_ + f).c_str());
    tmux_ = "tmux -S " + ShellQuote(dir_ + "/sock" + std::to_string(++servers_)) + " -f /dev/null ";
  }

  TempDir temp_{"qkloop"};
  std::string dir_, drive_, tmux_;
  int servers_ = 0;
};

}  // namespace qk::test

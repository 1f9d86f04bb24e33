// The whole launcher loop in a real terminal: the batch processor qk in a
// tmux session of its own (a private server socket), the menu drawn with
// QKDISPLAY=tty, driven with send-keys and read with capture-pane. Every
// wait polls the pane against a deadline.
#include <dirent.h>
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

#include "tests/support/sandbox.h"
#include "tests/support/temp_dir.h"

namespace qk::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Whether one line of `capture-pane -e` output has the underline attribute
// switched on anywhere (the selected row's label and title are underlined
// in the default colours).
bool Underlined(const std::string& line) {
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
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    dir_ = temp_.path();
    drive_ = dir_ + "/a";
    std::filesystem::create_directory(drive_);
    std::filesystem::create_directory(dir_ + "/home");
    tmux_ = "tmux -S " + ShellQuote(dir_ + "/sock") + " -f /dev/null ";
  }

  void TearDown() override {
    if (dir_.empty()) return;
    std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str());
  }

  // Starts qk in a fresh 80 x 25 terminal. The wrapper records the
  // terminal's modes before and after and qk's exit status; its trap keeps
  // it alive through a Ctrl+C (a handler, not an ignore, so the commands
  // qk starts still take the signal).
  void Start() {
    std::string env = "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + ShellQuote(dir_ + "/home") +
                      " TERM=xterm-256color QKDRIVE_A=" + ShellQuote(drive_) +
                      " 'QKLIB=A:\\MENU.LB' 'QKTMP=A:\\' QKDISPLAY=tty " + ShellQuote(QK_BATCH_PATH);
    std::string script = "cd " + ShellQuote(dir_) + "; trap : INT; stty -a > before; " + env +
                         "; echo $? > code; stty -a > after; sleep 60";
    std::ofstream(dir_ + "/run.sh") << script;
    std::string cmd = tmux_ + "new-session -d -s qk -x 80 -y 25 " + ShellQuote("sh " + ShellQuote(dir_ + "/run.sh"));
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  std::string Capture(bool attributes = false) {
    std::string out = dir_ + "/pane";
    std::system((tmux_ + "capture-pane -p " + (attributes ? "-e " : "") + "-t qk > " + ShellQuote(out) + " 2>/dev/null").c_str());
    return ReadFile(out);
  }

  void Keys(const std::string& keys) { std::system((tmux_ + "send-keys -t qk " + keys).c_str()); }
  void Text(const std::string& text) { std::system((tmux_ + "send-keys -t qk -l " + ShellQuote(text)).c_str()); }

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
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (dirent* e = readdir(proc)) {
      std::string base = std::string("/proc/") + e->d_name;
      if (ReadFile(base + "/cmdline") != std::string("sleep\0" "30\0", 9)) continue;
      char cwd[4096];
      ssize_t n = readlink((base + "/cwd").c_str(), cwd, sizeof cwd - 1);
      if (n > 0 && std::string(cwd, static_cast<size_t>(n)) == dir_) found = true;
    }
    closedir(proc);
    return found;
  }

  qk::test::TempDir temp_{"qkloop"};
  std::string dir_, drive_, tmux_;
};

// Menu, items that write a file, take a typed argument, fail on a line and
// run long until Ctrl+C, each time back to the menu; ESC ends the loop.
TEST_F(TtyLoop, ItemsRunAndTheMenuComesBackUntilEscape) {
  // The record puts the pointer over the titles (x 320, y 160), so the item
  // area shows the titles rather than a preview.
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary)
      << Library({"0101014000A0", "/001    書く", "echo hello > A:\\OUT.TXT", "ECHO WORDONE", "PAUSE",
                  "/002    引数", "echo %1 > A:\\ARG.TXT", "ECHO ARG[%1]", "PAUSE", "/003    失敗",
                  "nosuchcommand-qk", "ECHO AFTERFAIL", "PAUSE", "/004    長い", "ECHO SLEEPING", "sleep 30",
                  "ECHO AFTERSLEEP", "PAUSE"});
  Start();
  const std::string kPause = "Press any key";

  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  EXPECT_TRUE(Shows("書く")) << Capture();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("WORDONE") && WaitFor(kPause)) << Capture();
  EXPECT_EQ(ReadFile(drive_ + "/OUT.TXT"), "hello\n");
  Keys("Space");

  // The selection is where the last pass left it; one down is the item
  // that takes a parameter.
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Keys("Down");
  ASSERT_TRUE(MenuWithSelection(3)) << Capture();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("(%1)=")) << Capture();
  Text("WORLD");
  Keys("Enter");
  ASSERT_TRUE(WaitFor("ARG[WORLD]") && WaitFor(kPause)) << Capture();
  EXPECT_EQ(ReadFile(drive_ + "/ARG.TXT"), "WORLD\n");
  Keys("Space");

  ASSERT_TRUE(MenuWithSelection(3)) << Capture();
  Keys("Down");
  ASSERT_TRUE(MenuWithSelection(4)) << Capture();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("AFTERFAIL") && WaitFor(kPause)) << Capture();
  EXPECT_TRUE(Shows("not found")) << Capture();
  Keys("Space");

  ASSERT_TRUE(MenuWithSelection(4)) << Capture();
  Keys("Down");
  ASSERT_TRUE(MenuWithSelection(5)) << Capture();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("SLEEPING")) << Capture();
  ASSERT_TRUE(Until([&] { return SleepRunning(); })) << "no sleep 30 running";
  Keys("C-c");
  // Well within the thirty seconds: the command was stopped, the batch
  // went on with its next line.
  ASSERT_TRUE(WaitFor("AFTERSLEEP") && WaitFor(kPause)) << Capture();
  EXPECT_FALSE(SleepRunning());
  Keys("Space");

  // Ctrl+C on the menu itself ends nothing: the next key still moves.
  ASSERT_TRUE(MenuWithSelection(5)) << Capture();
  Keys("C-c");
  Keys("Up");
  ASSERT_TRUE(MenuWithSelection(4)) << Capture();
  Keys("Escape");
  ASSERT_TRUE(Until([&] { return !ReadFile(dir_ + "/after").empty(); })) << Capture();
  EXPECT_EQ(ReadFile(dir_ + "/code"), "0\n");
  EXPECT_EQ(ReadFile(dir_ + "/after"), ReadFile(dir_ + "/before"));
  EXPECT_EQ(ReadFile(drive_ + "/QK$.BAT"), "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n");
}

}  // namespace
}  // namespace qk::test

// qk_exe with QKDISPLAY=tty in a real terminal: a tmux session of its own
// (a private server socket), driven with send-keys and read with
// capture-pane.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/require.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

using qk::test::ReadFile;
using qk::test::ShellQuote;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    out.push_back(line);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

class TtyEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    QK_REQUIRE(std::system("tmux -V >/dev/null 2>&1") == 0, "tmux", "tmux");
    dir_ = temp_.path();
    NewServer();
  }

  // A server of our own; each run gets a fresh socket, so a server still
  // shutting down is never asked for a session.
  void NewServer() {
    ++servers_;
    tmux_ = "tmux -S " + ShellQuote(dir_ + "/sock" + std::to_string(servers_)) + " -f /dev/null ";
  }

  // Ends the session and forgets what the last run recorded.
  void Stop() {
    qk::RunUnchecked(tmux_ + "kill-server >/dev/null 2>&1");
    for (const char* f : {"/before", "/after", "/code", "/pid"}) std::remove((dir_ + f).c_str());
    NewServer();
  }

  void TearDown() override {
    if (dir_.empty()) return;
    Stop();
  }

  // Starts qk_exe in a fresh w x h terminal. The wrapper records the
  // terminal's modes before and after, the exit status and the pid.
  void Start(const std::string& env, int w = 80, int h = 25) {
    // The inner command is quoted as a whole, so quotes in env (a DOS path's
    // backslash) survive the nested shell.
    std::string script = "cd " + ShellQuote(dir_) + "; stty -a > before; sh -c " +
                         ShellQuote("echo $$ > pid; exec env " + env + " QKDISPLAY=tty " + ShellQuote(QK_EXE_PATH)) +
                         "; echo $? > code; stty -a > after; sleep 60";
    std::ofstream(dir_ + "/run.sh") << script;
    std::string cmd = tmux_ + "new-session -d -s qk -x " + std::to_string(w) + " -y " + std::to_string(h) +
                      " 'env TERM=xterm-256color sh " + dir_ + "/run.sh'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  std::string Capture() {
    std::string out = dir_ + "/pane";
    qk::RunUnchecked(tmux_ + "capture-pane -p -t qk > " + ShellQuote(out) + " 2>/dev/null");
    return ReadFile(out);
  }

  void Keys(const std::string& keys) { qk::RunUnchecked(tmux_ + "send-keys -t qk " + keys); }
  void Resize(int w, int h) {
    qk::RunUnchecked(tmux_ + "resize-window -t qk -x " + std::to_string(w) + " -y " + std::to_string(h));
  }

  // Polls until `done` holds, at most ten seconds.
  bool Until(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  // Waits up to 5 s for the pane to contain `text`.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  bool WaitExit() {
    for (int i = 0; i < 100; ++i) {
      if (!ReadFile(dir_ + "/after").empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  pid_t Pid() { return static_cast<pid_t>(std::atoi(ReadFile(dir_ + "/pid").c_str())); }
  int Code() { return std::atoi(ReadFile(dir_ + "/code").c_str()); }

  qk::test::TempDir temp_{"qktty"};
  std::string dir_, tmux_;
  int servers_ = 0;
};

// Whatever screen the pass shows first (without a library, the library
// message waiting for a key), a fatal signal or a crash leaves the terminal
// with exactly the modes it had.
TEST_F(TtyEndToEnd, SignalsAndCrashesGiveTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT}) {
    Stop();
    Start("-u QKLIB");
    ASSERT_TRUE(WaitFor("\xe3\x81\xaa")) << "no first frame for signal " << sig << ":\n" << Capture();  // "な"
    ASSERT_GT(Pid(), 0);
    ASSERT_EQ(kill(Pid(), sig), 0);
    ASSERT_TRUE(WaitExit()) << sig;
    EXPECT_EQ(Code(), 128 + sig);
    EXPECT_EQ(ReadFile(dir_ + "/after"), ReadFile(dir_ + "/before")) << "signal " << sig;
  }
}

TEST_F(TtyEndToEnd, SmallTerminalShowsANoticeUntilItGrows) {
  Start("-u QKLIB", 60, 20);
  ASSERT_TRUE(WaitFor("80 x 24")) << Capture();
  EXPECT_NE(Capture().find("60 x 20"), std::string::npos);
  Resize(80, 25);
  ASSERT_TRUE(WaitFor("\xe3\x81\xaa")) << Capture();
  EXPECT_EQ(Capture().find("80 x 24"), std::string::npos);
  kill(Pid(), SIGTERM);
  ASSERT_TRUE(WaitExit());
}

// A stop from outside gives the terminal back while stopped; the
// continue takes it again and draws the whole screen anew.
TEST_F(TtyEndToEnd, StopAndContinue) {
  Start("-u QKLIB");
  ASSERT_TRUE(WaitFor("\xe3\x81\xaa")) << Capture();
  std::string tty = dir_ + "/ptty";
  qk::RunUnchecked(tmux_ + "display -p -t qk '#{pane_tty}' > " + ShellQuote(tty));
  std::string dev = Lines(ReadFile(tty)).at(0);
  auto modes = [&] {
    std::string out = dir_ + "/modes";
    qk::RunUnchecked("stty -a -F " + ShellQuote(dev) + " > " + ShellQuote(out));
    return ReadFile(out);
  };
  std::string raw = modes();
  ASSERT_EQ(kill(Pid(), SIGTSTP), 0);
  // It gives the terminal back before it stops itself. (Here it stays
  // running: the pane's shell does no job control, so the kernel drops
  // the stop of its orphaned group.)
  const std::string before = ReadFile(dir_ + "/before");
  Until([&] { return modes() == before; });
  EXPECT_EQ(modes(), before);
  qk::RunUnchecked(tmux_ + "send-keys -t qk -R \\; clear-history");
  ASSERT_EQ(kill(Pid(), SIGCONT), 0);
  ASSERT_TRUE(WaitFor("\xe3\x81\xaa")) << Capture();
  EXPECT_EQ(modes(), raw);
  kill(Pid(), SIGTERM);
  ASSERT_TRUE(WaitExit());
  EXPECT_EQ(ReadFile(dir_ + "/after"), ReadFile(dir_ + "/before"));
}

// Digits masked: the clock's cells move on in the terminal's run. Blanks
// dropped: a terminal that draws a two-cell character (an arrow) one column
// wide gets a blank after it that the snapshot's text does not have.
std::string NoDigits(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == ' ') continue;
    out += (c >= '0' && c <= '9') ? '#' : c;
  }
  return out;
}

bool EastAsianWide(uint32_t u) {
  return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0x33FF) ||
         (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xA000 && u <= 0xA4CF) ||
         (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
         (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
}

// A two-cell character that the terminal draws one column wide (an arrow,
// a circle) leaves its second cell as a painted blank; the snapshot has the
// character once for both cells.
std::string OneTextPerCharacter(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t u = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n && i + k < s.size(); ++k) u = (u << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    out.append(s, i, n);
    i += n;
    bool halfKana = u >= 0xFF61 && u <= 0xFF9F;
    if (u >= 0x80 && !halfKana && !EastAsianWide(u) && i < s.size() && s[i] == ' ') ++i;
  }
  return out;
}

TEST_F(TtyEndToEnd, FirstFrameIsTheHeadlessScreenAndEscLeavesTheTerminalAsItWas) {
  std::string drive = dir_ + "/a";
  ASSERT_EQ(std::system(("mkdir -p " + ShellQuote(drive) + " " + ShellQuote(dir_ + "/snap") + " && cp -r " +
                         ShellQuote(std::string(QK_SOURCE_DIR) + "/examples") + "/. " + ShellQuote(drive))
                            .c_str()),
            0);
  std::string env = "QKDRIVE_A=" + ShellQuote(drive) + " 'QKLIB=A:\\MENU.LB' 'QKTMP=A:\\' QKCLOCK=2026-01-02T03:04:05 LANGUAGE=ja";
  std::ofstream(dir_ + "/script") << "snap first\n";
  // The terminal has a mouse, so the headless run gets one too: the pointer
  // placed from the record may open the preview.
  qk::RunUnchecked("cd " + ShellQuote(dir_) + " && env -i " + env + " QKMOUSE=1 QKDISPLAY=headless QKSNAP=snap QKINPUT=script " +
                   ShellQuote(QK_EXE_PATH) + " >/dev/null 2>&1");
  ASSERT_NE(ReadFile(dir_ + "/snap/first.state").find("clock 1"), std::string::npos)
      << "the menu did not come up headless";
  std::vector<std::string> want = Lines(ReadFile(dir_ + "/snap/first.txt"));
  ASSERT_FALSE(want.empty());
  Start(env);
  std::string mark;  // some text of the screen without digits (the clock's run)
  for (auto r = want.rbegin(); r != want.rend() && mark.size() < 3; ++r) {
    size_t from = r->find_first_not_of(' ');
    if (from == std::string::npos) continue;
    mark = r->substr(from, r->find_first_of("0123456789", from) - from);
  }
  ASSERT_GE(mark.size(), 3u);
  ASSERT_TRUE(WaitFor(mark)) << Capture();
  // The frame is drawn in pieces: wait for the whole of it, then say
  // which rows differ if it never came.
  auto same = [&](const std::vector<std::string>& rows) {
    if (rows.size() != want.size()) return false;
    for (size_t r = 0; r < want.size(); ++r)
      if (NoDigits(OneTextPerCharacter(rows[r])) != NoDigits(want[r])) return false;
    return true;
  };
  Until([&] { return same(Lines(Capture())); });
  std::vector<std::string> got = Lines(Capture());
  ASSERT_EQ(got.size(), want.size()) << Capture();
  for (size_t r = 0; r < want.size(); ++r)
    EXPECT_EQ(NoDigits(OneTextPerCharacter(got[r])), NoDigits(want[r])) << "row " << r;
  Keys("Escape");
  ASSERT_TRUE(WaitExit()) << Capture();
  EXPECT_EQ(Code(), 1);
  EXPECT_EQ(ReadFile(dir_ + "/after"), ReadFile(dir_ + "/before"));
}

}  // namespace

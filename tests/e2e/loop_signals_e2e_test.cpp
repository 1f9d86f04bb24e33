// Signals and the terminal through the real loop in tmux: SIGTERM and
// SIGHUP to qk end what it runs and the loop, leaving no process and the
// terminal as it was; a menu killed with SIGKILL leaves it restored too, and
// so does a qk killed with SIGKILL under its menu.
#include <fcntl.h>
#include <signal.h>

#include <cstring>

#include "tests/support/tmux_loop.h"

namespace qk::test {
namespace {

using LoopSignals = TtyLoop;

TEST_F(LoopSignals, TermAndHupEndTheLoopAndLeaveNothingBehind) {
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary)
      << Library({"0101014000A0", "/001    長い", "ECHO SLEEPING", "sleep 30", "ECHO AFTERSLEEP", "PAUSE"});
  struct Case {
    int signal;
    bool inItem;  // while the item's command runs, else on the menu
  } cases[] = {{SIGTERM, true}, {SIGHUP, true}, {SIGTERM, false}, {SIGHUP, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(sigabbrev_np(c.signal)) + (c.inItem ? " in the item" : " on the menu"));
    Restart();
    Start();
    ASSERT_TRUE(MenuWithSelection(2)) << Capture();
    if (c.inItem) {
      Keys("Enter");
      ASSERT_TRUE(Until([&] { return SleepRunning(); })) << Capture();
    }
    int qk = LoopProcess("qk");
    ASSERT_GT(qk, 0);
    kill(qk, c.signal);
    EXPECT_EQ(ExitCode(), std::to_string(128 + c.signal)) << Capture();
    EXPECT_EQ(ReadFile(dir_ + "/after"), ReadFile(dir_ + "/before"));
    EXPECT_FALSE(SleepRunning());
    EXPECT_FALSE(RunningHere("qk_exe"));
    EXPECT_FALSE(RunningHere("qk"));
    EXPECT_FALSE(Shows("AFTERSLEEP")) << Capture();
    EXPECT_TRUE(Until([&] { return Pane("#{alternate_on} #{mouse_any_flag} #{cursor_flag}") == "0 0 1"; }));
  }
}

TEST_F(LoopSignals, AKilledMenuLeavesTheTerminalRestored) {
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary) << Library({"0101014000A0", "/001    one", "ECHO ONE"});
  Start();
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  ASSERT_EQ(Pane("#{alternate_on} #{mouse_any_flag}"), "1 1") << "the menu's own modes";
  int menu = LoopProcess("qk_exe");
  ASSERT_GT(menu, 0);
  kill(menu, SIGKILL);
  EXPECT_EQ(ExitCode(), "1") << Capture();
  EXPECT_EQ(ReadFile(dir_ + "/after"), ReadFile(dir_ + "/before"));
  // The terminal may still be reading the last bytes qk wrote.
  EXPECT_TRUE(Until([&] { return Pane("#{alternate_on} #{mouse_any_flag} #{cursor_flag}") == "0 0 1"; }));
  EXPECT_TRUE(WaitFor("killed by signal 9 (KILL); the loop stops")) << Capture();
}

// SIGKILL gives qk no chance to clean up: the menu notices that qk is gone,
// puts the terminal back and ends; nothing of the loop stays behind. So it
// does when a wrapper that does not exec stands between them.
// Whether process `pid` has ended (a zombie has); -1 is no process.
bool Gone(int pid) {
  if (pid <= 0) return true;
  char path[64], buf[512];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return true;
  buf[n] = 0;
  const char* end = strrchr(buf, ')');
  return end == nullptr || end[1] == 0 || end[2] == 'Z' || end[2] == 'X';
}

TEST_F(LoopSignals, AKilledLoopTakesItsMenuAlongAndTheTerminalIsRestored) {
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary) << Library({"0101014000A0", "/001    one", "ECHO ONE"});
  std::ofstream(dir_ + "/wrapper") << "#!/bin/sh\n" << ShellQuote(QK_EXE_PATH) << " \"$@\"\n";
  std::filesystem::permissions(dir_ + "/wrapper", std::filesystem::perms::owner_all);
  for (const std::string& override : {std::string(), "QK_EXE_OVERRIDE=" + ShellQuote(dir_ + "/wrapper")}) {
    SCOPED_TRACE(override.empty() ? "qk_exe itself" : "through a wrapper");
    Restart();
    Start(override);
    ASSERT_TRUE(MenuWithSelection(2)) << Capture();
    ASSERT_EQ(Pane("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "1 1 0") << "the menu's own modes";
    int qk = LoopProcess("qk"), menu = LoopProcess("qk_exe"), wrapper = LoopProcess("wrapper");
    ASSERT_GT(qk, 0);
    ASSERT_GT(menu, 0);
    ASSERT_EQ(wrapper > 0, !override.empty());
    kill(qk, SIGKILL);
    EXPECT_TRUE(Until([&] { return Gone(menu) && Gone(wrapper); })) << "the menu outlived qk";
    EXPECT_EQ(Pane("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "0 0 1");
    RunUnchecked("stty -a < " + ShellQuote(Pane("#{pane_tty}")) + " > " + ShellQuote(dir_ + "/now"));
    EXPECT_EQ(ReadFile(dir_ + "/now"), ReadFile(dir_ + "/before"));
  }
}

}  // namespace
}  // namespace qk::test

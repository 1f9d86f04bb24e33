// Signals and the terminal through the real loop in tmux: SIGTERM and
// SIGHUP to qk end what it runs and the loop, leaving no process and the
// terminal as it was; a menu killed with SIGKILL leaves it restored too, and
// so does a qk killed with SIGKILL under its menu.
#include <signal.h>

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
    EXPECT_EQ(Pane("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "0 0 1");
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
  EXPECT_EQ(Pane("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "0 0 1");
  EXPECT_TRUE(Shows("killed by signal 9 (KILL); the loop stops")) << Capture();
}

// SIGKILL gives qk no chance to clean up: the menu notices that qk is gone,
// puts the terminal back and ends; nothing of the loop stays behind.
TEST_F(LoopSignals, AKilledLoopTakesItsMenuAlongAndTheTerminalIsRestored) {
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary) << Library({"0101014000A0", "/001    one", "ECHO ONE"});
  Start();
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  ASSERT_EQ(Pane("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "1 1 0") << "the menu's own modes";
  int qk = LoopProcess("qk");
  ASSERT_GT(qk, 0);
  kill(qk, SIGKILL);
  EXPECT_TRUE(Until([&] { return !RunningHere("qk_exe"); })) << "the menu outlived qk";
  EXPECT_EQ(Pane("#{alternate_on} #{mouse_any_flag} #{cursor_flag}"), "0 0 1");
  RunUnchecked("stty -a < " + ShellQuote(Pane("#{pane_tty}")) + " > " + ShellQuote(dir_ + "/now"));
  EXPECT_EQ(ReadFile(dir_ + "/now"), ReadFile(dir_ + "/before"));
}

}  // namespace
}  // namespace qk::test

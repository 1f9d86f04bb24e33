// The whole launcher loop in a real terminal: the batch processor qk in a
// tmux session of its own (a private server socket), the menu drawn with
// QKDISPLAY=tty, driven with send-keys and read with capture-pane. Every
// wait polls the pane against a deadline.
#include "tests/support/tmux_loop.h"

namespace qk::test {
namespace {

// Menu, items that write a file, take a typed argument, fail on a line and
// run long until Ctrl+C (which abandons the item), each time back to the
// menu; ESC ends the loop.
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
  // Well within the thirty seconds: the command was stopped and the rest of
  // the item abandoned; the menu comes back without the item's later lines.
  ASSERT_TRUE(MenuWithSelection(5)) << Capture();
  EXPECT_FALSE(SleepRunning());
  EXPECT_FALSE(Shows("AFTERSLEEP")) << Capture();

  // Ctrl+C on the menu itself ends nothing: the next key still moves.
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

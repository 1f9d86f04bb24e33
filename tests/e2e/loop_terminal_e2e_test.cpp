// The loop and the user's terminal, through the real qk in tmux with the
// starter library: output redirected, words refused before any screen, the
// terminal as it was before qk once the loop ends (a full-screen command's
// exit included), a read-only library, host paths in QKLIB.
#include <sys/stat.h>

#include "tests/support/tmux_loop.h"

namespace qk::test {
namespace {

using LoopTerminal = TtyLoop;

// Drive A unset: qk gives it the per-user folder with the starter library.
constexpr const char* kStarter = "QKDRIVE_A=";

// The pane's lines that hold anything.
std::vector<std::string> Written(const std::string& pane) {
  std::vector<std::string> out;
  for (std::string line : Lines(pane)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// As dialog and fzf do: with stdout a pipe or a file, the menu is drawn on
// the terminal and works as usual; nothing of it goes into the output.
TEST_F(LoopTerminal, RedirectedOutputDrawsOnTheTerminal) {
  for (const std::string tail : {" | cat", " > out.txt"}) {
    SCOPED_TRACE(tail);
    Restart();
    Start(kStarter, tail);
    ASSERT_TRUE(WaitFor("Ver 2.01") && WaitFor("ディスクの空き")) << Capture();
    Keys("Escape");
    EXPECT_EQ(ExitCode(), "0") << Capture();
    EXPECT_TRUE(Until([&] { return Pane("#{alternate_on}") == "0"; }));
  }
  EXPECT_EQ(ReadFile(dir_ + "/out.txt").find("Ver 2.01"), std::string::npos);
}

// A word the loop cannot take: one line, exit 2, and nothing started (no
// launcher written, the terminal's screen untouched).
TEST_F(LoopTerminal, WordsTheLoopCannotTakeEndBeforeAnyScreen) {
  struct Case {
    const char* words;
    const char* line;
  } cases[] = {
      {" chek", "qk: chek: not a library or a command (did you mean check?)"},
      {" Edit2", "qk: Edit2: not a library or a command (did you mean edit?)"},
      {" Z", "qk: QK_Z: is not set"},
      {" a b", "qk: b: too many arguments: the menu takes one library (see qk --help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    Restart();
    Start(kStarter, c.words, "echo BEFORE; ");
    EXPECT_EQ(ExitCode(), "2") << Capture();
    EXPECT_TRUE(WaitFor(c.line)) << Capture();
    EXPECT_EQ(Written(Capture()), (std::vector<std::string>{"BEFORE", c.line}));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/home/.local/share/qk/QK.BAT"));
  }
}

// The whole loop on the alternate screen: a command's output stays until
// the next menu, and after ESC the terminal shows what it showed before,
// with no stray "ECHO OFF" line.
TEST_F(LoopTerminal, TheTerminalShowsWhatItShowedBefore) {
  Start(kStarter, "", "echo BEFORE-ONE; echo BEFORE-TWO; ");
  ASSERT_TRUE(WaitFor("ファイル一覧")) << Capture();
  Keys("Down");
  ASSERT_TRUE(Until([&] {
    std::vector<std::string> rows = Lines(Capture(true));
    return rows.size() > 3 && Underlined(rows[3]);
  })) << Capture();
  Keys("Enter");  // the file list: ls -la, then PAUSE
  ASSERT_TRUE(WaitFor("Press any key")) << Capture();
  EXPECT_TRUE(Shows("run.sh")) << Capture();
  EXPECT_FALSE(Shows("ECHO OFF")) << Capture();
  EXPECT_FALSE(Shows("BEFORE-ONE")) << Capture();
  Keys("Space");
  ASSERT_TRUE(WaitFor("ファイル一覧")) << Capture();
  Keys("Escape");
  EXPECT_EQ(ExitCode(), "0") << Capture();
  // The terminal may still be reading the last bytes qk wrote.
  const std::vector<std::string> before{"BEFORE-ONE", "BEFORE-TWO"};
  EXPECT_TRUE(Until([&] { return Written(Capture()) == before; })) << Capture();
  EXPECT_TRUE(Until([&] { return Pane("#{alternate_on}") == "0"; }));
}

// A full-screen command leaves the alternate screen as it ends (vim, less):
// what follows in the item is still on the loop's screen, so the user's
// own screen is as it was when the loop ends.
TEST_F(LoopTerminal, ACommandThatLeavesTheAlternateScreenIsBroughtBack) {
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary)
      << Library({"0101014000A0", "*P0", "*P1", "/001    full screen", "printf '\\033[?1049h\\033[?1049l'",
                  "ECHO AFTERWARDS", "PAUSE"});
  Start("", "", "echo BEFORE; ");
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Keys("Enter");
  ASSERT_TRUE(WaitFor("AFTERWARDS") && WaitFor("Press any key")) << Capture();
  EXPECT_EQ(Pane("#{alternate_on}"), "1");
  EXPECT_FALSE(Shows("BEFORE")) << Capture();
  Keys("Space");
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Keys("Escape");
  EXPECT_EQ(ExitCode(), "0") << Capture();
  const std::vector<std::string> before{"BEFORE"};
  EXPECT_TRUE(Until([&] { return Written(Capture()) == before; })) << Capture();
}

// A read-only library keeps the menu's message; the stderr line, written
// once the terminal's own screen is back, says it is read-only and offers
// no backup over it.
TEST_F(LoopTerminal, AReadOnlyLibraryIsToldAsSuch) {
  const std::string lib = Library({"0101014000A0", "*P0", "*P1", "/001    one", "ECHO ONE"});
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary) << lib;
  std::ofstream(drive_ + "/MENU.BAK", std::ios::binary) << lib;
  chmod((drive_ + "/MENU.LB").c_str(), 0444);
  Start("", "", "echo BEFORE; ");
  ASSERT_TRUE(WaitFor("ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません") && WaitFor("なにかキーを押してください")) << Capture();
  Keys("Space");
  EXPECT_EQ(ExitCode(), "1") << Capture();
  const std::vector<std::string> shown{
      "BEFORE", "qk_exe: ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません: A:\\MENU.LB (" + drive_ +
                    "/MENU.LB); the file is read-only, and the menu opens its library for reading and writing: make "
                    "it writable, or copy it to a library of your own and open that"};
  EXPECT_TRUE(Until([&] { return Written(Capture()) == shown; })) << Capture();
  EXPECT_EQ(ReadFile(drive_ + "/MENU.LB"), lib);
}

// QKLIB names a library by its host path, as the argument may.
TEST_F(LoopTerminal, AHostPathInQklibOpensThatLibrary) {
  std::filesystem::create_directory(dir_ + "/work");
  std::ofstream(dir_ + "/work/Work.LB", std::ios::binary)
      << Library({"0101014000A0", "*P0", "*P1", "/001    仕事の項目", "ECHO WORK"});
  Start("QKLIB=" + ShellQuote(dir_ + "/work/Work.LB"));
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  EXPECT_TRUE(Shows("仕事の項目")) << Capture();
  Keys("Escape");
  EXPECT_EQ(ExitCode(), "0") << Capture();
  EXPECT_EQ(ReadFile(drive_ + "/QK$.BAT"), "CLS\r\nSET QKLIB=Z:\\WORK.LB\r\n");
}

}  // namespace
}  // namespace qk::test

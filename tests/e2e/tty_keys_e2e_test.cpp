// Stray keys through the whole loop in a real terminal (tmux): a key with
// no item only rings the bell, Home rewrites nothing, a terminal too small
// for the menu takes no keys, keys that arrive together all act, and the
// parameter prompt can be left.
#include "batch/batch.h"
#include "tests/support/tmux_loop.h"

namespace qk::test {
namespace {

class TtyKeys : public TtyLoop {
 protected:
  // What the menu programs write to the terminal, BEL bytes included.
  void Record() {
    RunUnchecked(tmux_ + "pipe-pane -t qk -o " + ShellQuote("cat >> " + ShellQuote(dir_ + "/out")));
  }
  size_t Bells() {
    std::string out = ReadFile(dir_ + "/out");
    return static_cast<size_t>(std::count(out.begin(), out.end(), '\a'));
  }
  bool BellsReach(size_t n) {
    return Until([&] { return Bells() >= n; });
  }
  // The menu below its title rows, where the clock ticks.
  std::string MenuBody() {
    std::vector<std::string> lines = Lines(Capture(true));
    std::string s;
    for (size_t r = 2; r < lines.size(); ++r) s += lines[r] + "\n";
    return s;
  }
  void WriteStarter() {
    std::string starter(32768, '\0');
    starter.resize(StarterLibrary(reinterpret_cast<uint8_t*>(starter.data()), starter.size()));
    std::ofstream(drive_ + "/MENU.LB", std::ios::binary) << starter;
  }
  void Resize(int w, int h) {
    RunUnchecked(tmux_ + "resize-window -t qk -x " + std::to_string(w) + " -y " + std::to_string(h));
  }
};

// A fresh account's library stops at item 201: every letter key, and the
// keys of the keypad, have no item. Each rings the bell and nothing else.
TEST_F(TtyKeys, KeysWithoutAnItemRingTheBellOnTheStarterLibrary) {
  WriteStarter();
  Start();
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Record();
  const std::string before = MenuBody();
  size_t bells = Bells();
  for (const char* key : {"q", "j", "Z", "KP5"}) {
    Keys(key);
    ASSERT_TRUE(BellsReach(++bells)) << key << "\n" << Capture();
    EXPECT_EQ(MenuBody(), before) << key;
  }
  Keys("Down");
  ASSERT_TRUE(MenuWithSelection(3)) << "the loop goes on\n" << Capture();
  Keys("Escape");
  EXPECT_EQ(ExitCode(), "0") << Capture();
  EXPECT_EQ(ReadFile(drive_ + "/QK$.BAT"), "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n");
}

// The README's five-item library has no editor item: XFER (Insert, F11)
// and the page-edit keys ring the bell.
TEST_F(TtyKeys, XferWithoutAnEditorItemRingsTheBell) {
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary)
      << Library({"0101014000A0", "/lst    一覧", "ls -la", "PAUSE", "/dfh    空き", "df -h", "PAUSE", "/vim    編集",
                  "vim %1", "/top    プロセス", "top", "/sh     シェル", "$SHELL"});
  Start();
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Record();
  const std::string before = MenuBody();
  size_t bells = Bells();
  for (const char* key : {"IC", "F11", "'\\;'", "/"}) {
    Keys(key);
    ASSERT_TRUE(BellsReach(++bells)) << key << "\n" << Capture();
    EXPECT_EQ(MenuBody(), before) << key;
  }
  Keys("Escape");
  EXPECT_EQ(ExitCode(), "0") << Capture();
}

// Home means "to the top" in every PC program: here it changes nothing,
// and the library is not rewritten. CLR (renumbering) is SHIFT+Home.
TEST_F(TtyKeys, HomeRewritesNothingAndShiftHomeRenumbers) {
  const std::string library = Library({"0101014000A0", "/lst    一覧", "ls", "/dfh    空き", "df", "/vim    編集", "vi"});
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary) << library;
  Start();
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Keys("Home End PPage NPage DC Down");
  ASSERT_TRUE(MenuWithSelection(3)) << Capture();
  EXPECT_EQ(ReadFile(drive_ + "/MENU.LB"), library);
  Keys("S-Home");
  ASSERT_TRUE(Until([&] { return ReadFile(drive_ + "/MENU.LB").find("/003    ") != std::string::npos; })) << Capture();
  const std::string renumbered = ReadFile(drive_ + "/MENU.LB");
  EXPECT_NE(renumbered.find("\r\n/001    "), std::string::npos);
  EXPECT_NE(renumbered.find("\r\n/002    "), std::string::npos);
  EXPECT_EQ(renumbered.find("/lst"), std::string::npos);
  ASSERT_TRUE(MenuWithSelection(3)) << Capture();
  Keys("Escape");
  EXPECT_EQ(ExitCode(), "0") << Capture();
}

// Below 80 x 24 the notice stands in for the menu: keys ring the bell and
// act on nothing; large again, the menu is as it was.
TEST_F(TtyKeys, TheSmallTerminalNoticeTakesKeysAndRunsNothing) {
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary)
      << Library({"0101014000A0", "/001    書く", "echo ran > A:\\RAN.TXT", "/002    二", "echo two > A:\\RAN.TXT"});
  Start();
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Record();
  Resize(60, 20);
  ASSERT_TRUE(WaitFor("80 x 24")) << Capture();
  size_t bells = Bells();
  Keys("Down");
  ASSERT_TRUE(BellsReach(bells + 1)) << Capture();
  Keys("Enter");
  ASSERT_TRUE(BellsReach(bells + 2)) << Capture();
  Resize(80, 25);
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  EXPECT_FALSE(std::filesystem::exists(drive_ + "/RAN.TXT"));
  Keys("Escape");
  EXPECT_EQ(ExitCode(), "0") << Capture();
  EXPECT_FALSE(std::filesystem::exists(drive_ + "/RAN.TXT"));
}

// Keys sent together reach the terminal in one write: each acts, the
// flush after a move drops none.
TEST_F(TtyKeys, KeysArrivingTogetherAllAct) {
  std::vector<std::string> lines = {"0101014000A0"};
  for (int i = 1; i <= 10; ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "/%02d     項目", i);
    lines.push_back(label);
    lines.push_back("echo " + std::to_string(i) + " > A:\\RAN.TXT");
  }
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary) << Library(lines);
  Start();
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Keys("Down Down Down Down Down");
  ASSERT_TRUE(MenuWithSelection(7)) << Capture();
  Keys("Up Up Up Enter");
  ASSERT_TRUE(Until([&] { return !ReadFile(drive_ + "/RAN.TXT").empty(); })) << Capture();
  EXPECT_EQ(ReadFile(drive_ + "/RAN.TXT"), "3\n");
  ASSERT_TRUE(MenuWithSelection(4)) << Capture();
  Keys("Escape");
  EXPECT_EQ(ExitCode(), "0") << Capture();
}

// A RETURN typed while a command runs (and never read by it) is gone when
// the menu comes back: it does not run the item again.
TEST_F(TtyKeys, KeysTypedDuringACommandDoNotActOnTheNextMenu) {
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary)
      << Library({"0101014000A0", "/001    長い", "echo run >> A:\\COUNT.TXT",
                  "while [ ! -e A:\\GO ]; do sleep 0.05; done", "/002    二", "ls"});
  Start();
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Keys("Enter");
  ASSERT_TRUE(Until([&] { return !ReadFile(drive_ + "/COUNT.TXT").empty(); })) << Capture();
  // The terminal echoes what the command does not read: once "x" shows,
  // the keys wait in the terminal.
  Keys("x Enter");
  ASSERT_TRUE(Until([&] {
    for (const std::string& line : Lines(Capture()))
      if (line.find_first_not_of(' ') != std::string::npos && line.substr(0, line.find_last_not_of(' ') + 1) == "x")
        return true;
    return false;
  })) << Capture();
  std::ofstream(drive_ + "/GO") << "";
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Keys("Down");
  ASSERT_TRUE(MenuWithSelection(3)) << Capture();
  EXPECT_EQ(ReadFile(drive_ + "/COUNT.TXT"), "run\n");
  Keys("Escape");
  EXPECT_EQ(ExitCode(), "0") << Capture();
}

// The parameter prompt: ESC empties the line, ESC on an empty line and
// Ctrl+C leave it (the menu comes back), Delete types nothing, and the
// RETURN after a paste far longer than the line is taken.
TEST_F(TtyKeys, TheParameterPromptCanBeLeft) {
  std::ofstream(drive_ + "/MENU.LB", std::ios::binary)
      << Library({"0101014000A0", "/001    引数", "echo x%1x > A:\\ARG.TXT"});
  Start();
  const std::string kPrompt = "ﾊﾟﾗﾒ-ﾀ(%1)=";
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Keys("Enter");
  ASSERT_TRUE(WaitFor(kPrompt)) << Capture();
  Text("abc");
  ASSERT_TRUE(WaitFor(kPrompt + "abc")) << Capture();
  Keys("Escape");
  ASSERT_TRUE(Until([&] { return !Shows("abc") && Shows(kPrompt); })) << Capture();
  Keys("Escape");
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();

  Keys("Enter");
  ASSERT_TRUE(WaitFor(kPrompt)) << Capture();
  Text("zz");
  ASSERT_TRUE(WaitFor(kPrompt + "zz")) << Capture();
  Keys("C-c");
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  EXPECT_FALSE(std::filesystem::exists(drive_ + "/ARG.TXT"));

  Keys("Enter");
  ASSERT_TRUE(WaitFor(kPrompt)) << Capture();
  Keys("a DC b Enter");
  ASSERT_TRUE(Until([&] { return !ReadFile(drive_ + "/ARG.TXT").empty(); })) << Capture();
  EXPECT_EQ(ReadFile(drive_ + "/ARG.TXT"), "xabx\n");
  std::filesystem::remove(drive_ + "/ARG.TXT");

  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Keys("Enter");
  ASSERT_TRUE(WaitFor(kPrompt)) << Capture();
  for (int k = 0; k < 15; ++k) Text(std::string(2048, 'y'));  // a paste of 30 KB
  Keys("Enter");
  ASSERT_TRUE(Until([&] { return !ReadFile(drive_ + "/ARG.TXT").empty(); }, 60)) << Capture();
  std::string typed(129, 'y');
  typed.front() = 'x';
  typed.back() = 'x';
  EXPECT_EQ(ReadFile(drive_ + "/ARG.TXT"), typed + "\n");
  ASSERT_TRUE(MenuWithSelection(2)) << Capture();
  Keys("Escape");
  EXPECT_EQ(ExitCode(), "0") << Capture();
}

// A mouse press or a SHIFT press whose release never comes does not hold
// ESC back.
TEST_F(TtyKeys, AnUnpairedPressDoesNotHoldEscBack) {
  for (const char* press : {"\x1b[<0;30;5M", "\x1b[57441;2u"}) {
    SCOPED_TRACE(press[2] == '<' ? "mouse" : "SHIFT");
    std::ofstream(drive_ + "/MENU.LB", std::ios::binary)
        << Library({"0101014000A0", "/001    一", "ls", "/002    二", "ls", "/003    三", "ls"});
    Restart();
    Start();
    ASSERT_TRUE(MenuWithSelection(2)) << Capture();
    std::string hex;
    char b[4];
    for (const char* c = press; *c; ++c) {
      std::snprintf(b, sizeof b, " %02x", static_cast<unsigned char>(*c));
      hex += b;
    }
    RunUnchecked(tmux_ + "send-keys -t qk -H" + hex);
    Keys("Escape");
    EXPECT_EQ(ExitCode(), "0") << Capture();
  }
}

}  // namespace
}  // namespace qk::test

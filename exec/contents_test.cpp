#include "exec/contents.h"

#include "exec/run_batch.h"
#include "tests/support/exec_fixture.h"

namespace qk::test {
namespace {

const std::string kRecord = "010100000000\r\n";

std::string Body(int from, int to) {
  std::string s;
  for (int k = from; k <= to; ++k) s += "LINE" + std::to_string(k) + "\r\n";
  return s;
}

// The view runs over the menu screen, whose function-key row is hidden, so
// the console has all 25 rows.
class ContentsTest : public ExecTest {
 public:
  void SetUp() override {
    ExecTest::SetUp();
    p->m.con.fkeyRowShown = false;
  }
  // Keys for the pauses: each one a pause took.
  int ListCountingPauses(int index, bool pauseless, int* n) {
    for (int k = 0; k < 5; ++k) PushKey(0x34, ' ');
    *n = ListItem(*p, index, pauseless);
    int taken = 5 - p->m.kb.count;
    p->m.kb.count = 0;
    return taken;
  }
};

TEST_F(ContentsTest, ThirtyBodyLinesPauseOnceAndGoOnFromRowThree) {
  UseLibrary(kRecord + "/001.BAT    " + S(Sjis(u8"一覧")) + "\r\n" + Body(1, 30) + "/002 T\r\n\x1a");
  int n = 0;
  EXPECT_EQ(ListCountingPauses(0, false, &n), 1);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(Row(0), " 001.BAT    " + S(Sjis(u8"一覧")));
  EXPECT_EQ(Row(1), "");
  for (int k = 22; k <= 30; ++k) EXPECT_EQ(Row(k - 20), "LINE" + std::to_string(k));
  EXPECT_EQ(Row(11), "");
  EXPECT_EQ(Row(24), "");  // the pause prompt went with the rest

  // The parameter screen stops after the 21st line.
  EXPECT_EQ(ListCountingPauses(0, true, &n), 0);
  EXPECT_EQ(n, 22);
  EXPECT_EQ(Row(2), "LINE1");
  EXPECT_EQ(Row(22), "LINE21");
  EXPECT_EQ(Row(23), "");
}

TEST_F(ContentsTest, PauseComesOnlyWithATwentySecondLine) {
  struct Case { int lines, pauses, n; std::string row2; } cases[] = {
      {21, 0, 22, "LINE1"}, {22, 1, 2, "LINE22"}, {1, 0, 2, "LINE1"}};
  for (const auto& c : cases) {
    UseLibrary(kRecord + "/001 T\r\n" + Body(1, c.lines) + "/002 U\r\n\x1a");
    int n = 0;
    EXPECT_EQ(ListCountingPauses(0, false, &n), c.pauses) << c.lines;
    EXPECT_EQ(n, c.n) << c.lines;
    EXPECT_EQ(Row(2), c.row2) << c.lines;
    EXPECT_EQ(Row(n + 1), "") << c.lines;
  }
}

TEST_F(ContentsTest, PauseShowsItsPrompt) {
  UseLibrary(kRecord + "/001 T\r\n" + Body(1, 22) + "\x1a");
  std::string seen;
  struct Ctx { ContentsTest* t; std::string* seen; } ctx{this, &seen};
  p->m.host.ctx = &ctx;
  p->m.host.poll = [](void* c, Machine& m, int) {
    auto* x = static_cast<Ctx*>(c);
    if (x->seen->empty()) *x->seen = x->t->Row(24);
    if (m.kb.count == 0) KbPush(m, KeyEvent{0x34, ' '});
  };
  ListItem(*p, 0, false);
  EXPECT_EQ(seen, S(Sjis(u8"なにかキーを押してください")));
}

TEST_F(ContentsTest, EmptyBodyAndTheLastItem) {
  UseLibrary(kRecord + "/001 A\r\n/002 B\r\nX\r\nY\r\n\x1a");
  int n = 0;
  EXPECT_EQ(ListCountingPauses(0, false, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Row(0), " 001 A");
  EXPECT_EQ(Row(2), "");
  // The last item stops at the end mark.
  n = ListItem(*p, 1, false);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Row(2), "X");
  EXPECT_EQ(Row(3), "Y");
  EXPECT_EQ(p->m.con.row, 4);
  // An empty slot lists nothing after the blank.
  EXPECT_EQ(ListItem(*p, 5, false), -1);
  EXPECT_EQ(Row(0), "");
}

// A title line with nothing before its CR still leaves the empty line
// under it, so the body starts on row 2 as under any title; so does an
// empty first body line.
TEST_F(ContentsTest, AnEmptyTitleLineKeepsTheBodyOnRowTwo) {
  struct Case { std::string item; int n; std::string row2, row3; } cases[] = {
      {"/\r\nX\r\nY\r\n", 3, "X", "Y"},
      {"/  \t\r\nX\r\n", 2, "X", ""},
      {"/\r\n\r\nY\r\n", 3, "", "Y"},
  };
  for (const auto& c : cases) {
    UseLibrary(kRecord + c.item + "/002 U\r\n\x1a");
    int n = 0;
    EXPECT_EQ(ListCountingPauses(0, false, &n), 0) << c.item;
    EXPECT_EQ(n, c.n) << c.item;
    EXPECT_EQ(Row(0), "") << c.item;
    EXPECT_EQ(Row(1), "") << c.item;
    EXPECT_EQ(Row(2), c.row2) << c.item;
    EXPECT_EQ(Row(3), c.row3) << c.item;
    EXPECT_EQ(p->m.con.row, n + 1) << c.item;
  }
}

TEST_F(ContentsTest, TabsInTheTitleShowAsBlanksAndPassInTheBody) {
  UseLibrary(kRecord + "/\t001\tA\tB\r\nX\tY\r\n\x1a");
  ListItem(*p, 0, false);
  EXPECT_EQ(Row(0), " 001 A B");
  EXPECT_EQ(Row(2), "X       Y");  // the console's tab stops
}

TEST_F(ContentsTest, ConsoleColourComesFromTheTitleElement) {
  UseLibrary(kRecord + "/001 T\r\n\x1a");
  for (int colour = 0; colour < 8; ++colour) {
    p->settings.attr[5] = static_cast<uint8_t>(colour * 32 + 1);
    ListItem(*p, 0, false);
    EXPECT_EQ(p->m.text.attr[CellIndex(1, 0)] >> 5, colour);
  }
}

TEST_F(ContentsTest, ViewPromptNamesTheExportFile) {
  UseLibrary(kRecord + "/001.bat    T\r\n\x1a");
  p->m.con.row = 3;
  ShowViewPrompt(*p, 0);
  EXPECT_EQ(Row(4), S(Sjis(u8"次のキーを押してください（ [ｽﾍﾟ-ｽ]復帰   [XFER]編集   [B]001.BATﾌｧｲﾙ作成  ）")));
  EXPECT_EQ(p->m.con.col, 77);  // after the closing blank
  p->m.con.row = 10;
  p->m.con.col = 0;
  ShowViewPrompt(*p, 9);
  EXPECT_EQ(Row(11), S(Sjis(u8"次のキーを押してください（ [ｽﾍﾟ-ｽ]復帰   [XFER]編集   [B]ﾌｧｲﾙ作成  ）")));
}

class ExportTest : public ContentsTest {
 public:
  void SetUp() override {
    ContentsTest::SetUp();
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(std::system(("mkdir -p " + root + "/WORK").c_str()), 0);
    ASSERT_EQ(chdir((root + "/WORK").c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(cwd), 0);
    ContentsTest::TearDown();
  }
  char cwd[4096] = {};
};

TEST_F(ExportTest, BodyLinesOnlyIntoTheCurrentDirectory) {
  UseLibrary(kRecord + "/001.BAT    T\r\nCOPY %3 X\r\n\tTAB\r\n" + std::string(130, 'z') + "\r\n*PAGE\r\n/002 U\r\n\x1a");
  ASSERT_TRUE(ExportItem(*p, 0));
  EXPECT_EQ(Slurp(Host("WORK/001.BAT")), "COPY %3 X\r\n\tTAB\r\n" + std::string(128, 'z') + "\r\n");
  EXPECT_FALSE(FileExists(Host("TMP/001.BAT")));
  EXPECT_EQ(p->exec.highestParameter, 0);
  // An item without body lines gives an empty file; an existing one is
  // overwritten.
  UseLibrary(kRecord + "/001.BAT    T\r\n/002 U\r\n\x1a");
  ASSERT_TRUE(ExportItem(*p, 0));
  EXPECT_EQ(Slurp(Host("WORK/001.BAT")), "");
}

TEST_F(ExportTest, NamesThatAreNoFilesAndFailedWrites) {
  for (const char* label : {"CON", "LPT1.BAT", "A\\B", "..\\X"}) {
    UseLibrary(kRecord + "/" + label + " T\r\nDIR\r\n\x1a");
    EXPECT_FALSE(ExportItem(*p, 0)) << label;
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + root + "/WORK)\"").c_str()), 0) << label;
  }
  EXPECT_FALSE(ExportItem(*p, 12));  // an empty slot has no name

  // A write that fails takes the half-written file with it.
  UseLibrary(kRecord + "/001.BAT    T\r\nDIR\r\nVER\r\n\x1a");
  p->m.dos.faults.op = DosOp::Write;
  p->m.dos.faults.at = p->m.dos.faults.calls[static_cast<int>(DosOp::Write)] + 2;
  EXPECT_FALSE(ExportItem(*p, 0));
  EXPECT_FALSE(FileExists(Host("WORK/001.BAT")));
}

TEST_F(ExportTest, FilesInUseAreNeverOverwritten) {
  // The current directory holds the library; then the batch directory.
  ASSERT_EQ(chdir(root.c_str()), 0);
  UseLibrary(kRecord + "/menu.lb T\r\nDIR\r\n\x1a");
  std::string library = Slurp(Host("MENU.LB"));
  EXPECT_FALSE(ExportItem(*p, 0));
  EXPECT_EQ(Slurp(Host("MENU.LB")), library);

  ASSERT_EQ(chdir((root + "/TMP").c_str()), 0);
  std::ofstream(Host("TMP/QK.BAT"), std::ios::binary) << "launcher";
  UseLibrary(kRecord + "/QK.BAT T\r\nDIR\r\n\x1a");
  EXPECT_FALSE(ExportItem(*p, 0));
  EXPECT_EQ(Slurp(Host("TMP/QK.BAT")), "launcher");
}

TEST_F(ContentsTest, WaitEndsOnAKeyOrAButton) {
  PushKey(0x34, ' ');
  PushKey(0x35, 0);
  WaitKeyOrButton(*p);
  EXPECT_EQ(p->m.kb.count, 1);  // one key taken
  p->m.kb.count = 0;
  p->m.mouse.present = true;
  p->ptr.mouseInUse = 1;
  MouseHostMove(p->m, 100, 100, 1);
  WaitKeyOrButton(*p);  // returns on the button without a key
  EXPECT_EQ(p->m.kb.count, 0);
}

}  // namespace
}  // namespace qk::test

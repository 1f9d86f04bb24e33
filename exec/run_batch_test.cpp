#include "exec/run_batch.h"

#include "core/messages.h"
#include "tests/support/exec_fixture.h"

namespace qk::test {
namespace {

const std::string kRecord = "010100000000\r\n";
const std::string kFixed = "ECHO OFF\r\nCLS\r\nSET QKLIB=A:\\MENU.LB\r\n";
const std::string kCall = "%QKTMP%QK\r\n";

class RunBatchTest : public ExecTest {
 protected:
  // The caller's order: the name, the line found again, the batch.
  bool Run(int index) {
    ItemName(*p, index);
    FindItemLine(*p, p->exec.itemName);
    return WriteRunBatch(*p, RecordPointer{});
  }
  std::string RunBatch() { return Slurp(Host("TMP/QK$.BAT")); }

  // CopyBodyLine over one line in the line buffer, into a scratch file.
  std::string Copy(const std::string& line, bool runBatch = true) {
    std::memset(p->lib.lineBuf, 0, kLineBuf);
    std::memcpy(p->lib.lineBuf, line.data(), std::min<size_t>(line.size(), kLineBuf));
    p->lib.lineLen = static_cast<int>(std::min<size_t>(line.size(), kLineBuf));
    uint16_t h = DosCreate(p->m, "A:\\COPY.TXT", 0);
    EXPECT_NE(h, 0);
    CopyBodyLine(*p, h, runBatch);
    DosClose(p->m, h);
    return Slurp(Host("COPY.TXT"));
  }
};

TEST_F(RunBatchTest, ItemBecomesTheRunBatch) {
  UseLibrary(kRecord + "/001.BAT    " + S(Sjis(u8"一覧")) + "\r\nDIR /W\r\nTYPE %1\r\n/002    " + S(Sjis(u8"次")) + "\r\nVER\r\n\x1a");
  ASSERT_TRUE(Run(0));
  EXPECT_STREQ(p->exec.tempPath, "A:\\TMP\\001.BAT");
  EXPECT_FALSE(FileExists(Host("TMP/001.BAT")));  // renamed into place
  EXPECT_EQ(RunBatch(), kFixed + "DIR /W\r\nTYPE %1\r\n" + kCall);
  EXPECT_EQ(p->exec.highestParameter, '1');
  EXPECT_EQ(p->life.handles[kRunBatchEnd], 0);

  PushKey(0x1D, 'A');
  PushKey(0x1C, 0x0D);
  EXPECT_EQ(AskParameters(*p), 1);
  EXPECT_EQ(p->exec.paramText[0], 'A');
  EXPECT_EQ(Row(1), S(Sjis(u8"ﾊﾟﾗﾒ-ﾀ(%1)=A")));
  EXPECT_EQ(p->m.con.row, 2);  // the LF after the typed line
}

TEST_F(RunBatchTest, EchoAndClearLinesFollowTheirSettings) {
  UseLibrary(kRecord + "/001.BAT    T\r\nDIR\r\n\x1a");
  struct Case { int echo, clear; std::string head; } cases[] = {
      {1, 1, "ECHO OFF\r\nCLS\r\n"}, {0, 1, "CLS\r\n"}, {1, 0, "ECHO OFF\r\n"}, {0, 0, ""}};
  for (const auto& c : cases) {
    p->settings.echoLine = static_cast<uint16_t>(c.echo);
    p->settings.clearLine = static_cast<uint16_t>(c.clear);
    ASSERT_TRUE(Run(0));
    EXPECT_EQ(RunBatch(), c.head + "SET QKLIB=A:\\MENU.LB\r\nDIR\r\n" + kCall) << c.echo << c.clear;
  }
  // The same from the library's own setting lines.
  UseLibrary(kRecord + "#54 00\r\n#55 00\r\n/001.BAT    T\r\nDIR\r\n\x1a");
  ASSERT_TRUE(Run(0));
  EXPECT_EQ(RunBatch(), "SET QKLIB=A:\\MENU.LB\r\nDIR\r\n" + kCall);
}

TEST_F(RunBatchTest, ParameterScan) {
  struct Case { std::string line; uint8_t highest; } cases[] = {
      {"COPY %2 %5\r\n", '5'},
      {"ECHO %%1\r\n", 0},
      {"ECHO %0\r\n", 0},
      {"%3\r\n", '3'},  // the first byte of the line has nothing before it
      {"ECHO %1 %%9\r\n", '1'},
      {"ECHO 100%\r\n", 0},
  };
  for (const auto& c : cases) {
    UseLibrary(kRecord + "/001.BAT    T\r\n" + c.line + "\x1a");
    p->exec.highestParameter = 0;
    ASSERT_TRUE(Run(0));
    EXPECT_EQ(p->exec.highestParameter, c.highest) << c.line;
  }
  // The highest of all lines counts, whatever their order.
  UseLibrary(kRecord + "/001 T\r\nA %4\r\nB %2\r\n\x1a");
  p->exec.highestParameter = 0;
  ASSERT_TRUE(Run(0));
  EXPECT_EQ(p->exec.highestParameter, '4');
}

TEST_F(RunBatchTest, PromptForFivePartsIsExact) {
  p->exec.highestParameter = '5';
  PushKey(0x1C, 0x0D);
  AskParameters(*p);
  EXPECT_EQ(Row(1), S(Sjis(u8"ﾊﾟﾗﾒ-ﾀ(%1～%5)=")));
}

TEST_F(RunBatchTest, LabelsAreFoundWithoutRegardToCase) {
  UseLibrary(kRecord + "/TOOL.BAT first\r\nECHO 1\r\n/tool.bat second\r\nECHO 2\r\n\x1a");
  for (int index : {0, 1}) {
    ItemName(*p, index);
    EXPECT_STREQ(p->exec.itemName, "TOOL.BAT");
    ASSERT_TRUE(Run(index));
    EXPECT_EQ(RunBatch(), kFixed + "ECHO 1\r\n" + kCall);
  }
}

TEST_F(RunBatchTest, NamesStopWhereTheLabelEnds) {
  UseLibrary(kRecord + "/   abc\tT\r\n/X.BAT\x81\x40T\r\n/LONGLABEL1234.BAT T\r\nECHO\r\n/ONE\r\n\x1a");
  struct Case { int index; const char* name; } cases[] = {
      {0, "ABC"}, {1, "X.BAT"}, {2, "LONGLABEL123"}, {3, "ONE"}, {4, ""}};
  for (const auto& c : cases) {
    ItemName(*p, c.index);
    EXPECT_STREQ(p->exec.itemName, c.name) << c.index;
  }
  // A label over twelve characters is never found again: no body lines.
  ASSERT_TRUE(Run(2));
  EXPECT_EQ(RunBatch(), kFixed + kCall);
  // An empty slot has no name, and no file of no name can be created.
  EXPECT_FALSE(Run(4));
}

TEST_F(RunBatchTest, EditorForm) {
  p->disp.editorMode = true;
  p->sel.selectedIndex = 7;
  p->lib.items[7] = {100, 123};
  struct Case { std::string in, out; } cases[] = {
      {"EDIT %QKLIB% +0\r\n", "EDIT %QKLIB% +00123 \r\n"},
      {"EDIT +1 %QKLIB%\r\n", "EDIT +00123 %QKLIB%\r\n"},
      {"EDIT -99 +5 X\r\n", "EDIT -00123 +5 X\r\n"},       // a second sign stays
      {"EDIT +1x\r\n", "EDIT +00123 \r\n"},                 // one byte after the digits goes
      {"A+B -C\r\n", "A+B -C\r\n"},                         // a sign without a digit
      {"\r\n", "\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Copy(c.in), c.out) << c.in;
  p->disp.pageFileMode = true;
  for (const auto& c : cases) EXPECT_EQ(Copy(c.in), c.out.substr(0, c.out.size() - 2) + "%QKPG??%\r\n") << c.in;
  // The export takes the plain copy whatever the mode.
  EXPECT_EQ(Copy("EDIT +1 X\r\n", false), "EDIT +1 X\r\n");
}

TEST_F(RunBatchTest, PageEditWritesThePagePathAndTheSuffix) {
  UseLibrary(kRecord + "/001 T\r\nDIR\r\n/EDITOR E\r\nEDIT %QKLIB% +0\r\n\r\n\x1a");
  p->disp.editorMode = true;
  p->disp.pageFileMode = true;
  SetPath(p->pages.filePath, nullptr, "A:\\TOOLS.LB");
  p->sel.selectedIndex = 0;  // the selected item gives the line number: line 2
  ASSERT_TRUE(Run(1));
  EXPECT_EQ(RunBatch(), kFixed + "SET QKPG?\?=A:\\TOOLS.LB\r\nEDIT %QKLIB% +00002 %QKPG??%\r\n%QKPG??%\r\n" + kCall);
}

// A line the reader cut gets back the line end it lost, so it never runs on
// into the next line as one command.
TEST_F(RunBatchTest, CutLinesKeepTheirLineEnd) {
  std::string body127(127, 'a');
  std::string body128(128, 'b');
  EXPECT_EQ(Copy(body127 + "\r"), body127 + "\r\n");
  EXPECT_EQ(Copy(body128), body128 + "\r\n");
  p->disp.editorMode = true;
  EXPECT_EQ(Copy(body128), body128 + "\r\n");
  EXPECT_EQ(Copy(body127 + "\r"), body127 + "\r\n");

  p->disp.editorMode = false;
  UseLibrary(kRecord + "/001 T\r\n" + std::string(200, 'c') + "\r\nDIR\r\n\x1a");
  ASSERT_TRUE(Run(0));
  EXPECT_EQ(RunBatch(), kFixed + std::string(128, 'c') + "\r\nDIR\r\n" + kCall);
}

TEST_F(RunBatchTest, LabelsThatAreNoPlainFileNamesCreateNothing) {
  const char* labels[] = {"A\\B", "A/B", "A:B", "CON", "con.bat", "NUL", "PRN.TXT", "AUX",
                          "COM1", "LPT9.X", "CLOCK$", "..", "QK.BAT"};
  for (const char* label : labels) {
    UseLibrary(kRecord + "/" + label + " T\r\nDIR\r\n\x1a");
    std::ofstream(Host("TMP/QK.BAT"), std::ios::binary) << "launcher";
    EXPECT_FALSE(Run(0)) << label;
    EXPECT_EQ(std::system(("test $(ls -A " + root + "/TMP | wc -l) = 1").c_str()), 0) << label;
    EXPECT_EQ(std::system(("test $(ls -A " + root + " | wc -l) = 2").c_str()), 0) << label;
    EXPECT_EQ(Slurp(Host("TMP/QK.BAT")), "launcher") << label;
  }
  // Names near a device name are ordinary, and so is a two-byte character
  // whose second byte is 5Ch.
  const char* plain[] = {"COM0", "CONX", "LPT10", "NULL.BAT", "\x83\x5C.BAT"};
  for (const char* label : plain) {
    UseLibrary(kRecord + "/" + label + " T\r\nDIR\r\n\x1a");
    EXPECT_TRUE(Run(0)) << label;
  }
}

TEST_F(RunBatchTest, TheLibraryIsNeverTheTemporaryFile) {
  UseBatchDir("A:\\");
  UseLibrary(kRecord + "/MENU.LB T\r\nDIR\r\n\x1a");
  std::string before = Slurp(Host("MENU.LB"));
  EXPECT_FALSE(Run(0));
  EXPECT_EQ(Slurp(Host("MENU.LB")), before);
}

TEST_F(RunBatchTest, LabelOfTheRunBatchIsWrittenInPlace) {
  UseLibrary(kRecord + "/QK$.BAT T\r\nDIR\r\n\x1a");
  ASSERT_TRUE(Run(0));
  EXPECT_EQ(RunBatch(), kFixed + "DIR\r\n" + kCall);
}

TEST_F(RunBatchTest, TemporaryPathMustFitItsBuffer) {
  UseLibrary(kRecord + "/ABCDEFGH.BAT T\r\nDIR\r\n\x1a");
  std::string dir27 = "A:\\" + std::string(23, 'D') + "\\";
  ASSERT_EQ(dir27.size(), 27u);
  ASSERT_EQ(std::system(("mkdir -p " + root + "/" + std::string(23, 'D')).c_str()), 0);
  UseBatchDir(dir27.c_str());
  EXPECT_TRUE(Run(0));
  EXPECT_EQ(std::string(p->exec.tempPath), dir27 + "ABCDEFGH.BAT");
  p->paths.batchDirLen = 28;  // one more than the buffer leaves room for
  EXPECT_FALSE(Run(0));
}

TEST_F(RunBatchTest, FailedWriteIsNoSuccess) {
  UseLibrary(kRecord + "/001 T\r\nDIR\r\nVER\r\n\x1a");
  uint32_t& writes = p->m.dos.faults.calls[static_cast<int>(DosOp::Write)];
  uint32_t before = writes;
  ASSERT_TRUE(Run(0));
  uint32_t perRun = writes - before;
  std::ofstream(Host("TMP/QK$.BAT"), std::ios::binary) << "old";
  // The first line, the last body line, the call of the launcher.
  for (uint32_t nth : {1u, perRun - 1, perRun}) {
    p->m.dos.faults.op = DosOp::Write;
    p->m.dos.faults.at = writes + nth;
    EXPECT_FALSE(Run(0)) << nth;
    EXPECT_FALSE(FileExists(Host("TMP/001")));
    EXPECT_EQ(RunBatch(), "old");
    EXPECT_EQ(p->life.handles[kRunBatchEnd], 0);
  }
}

TEST_F(RunBatchTest, FailedRenameEndsThroughTheErrorExit) {
  UseLibrary(kRecord + "/001 T\r\nDIR\r\n\x1a");
  struct Seen { std::string message; RunBatchTest* t; } seen{"", this};
  p->m.host.ctx = &seen;
  p->m.host.poll = [](void* ctx, Machine& m, int) {
    auto* s = static_cast<Seen*>(ctx);
    if (s->message.empty()) s->message = s->t->Row(1);
    if (m.kb.count == 0) KbPush(m, KeyEvent{0x34, ' '});
  };
  p->m.dos.faults.op = DosOp::Rename;
  p->m.dos.faults.at = p->m.dos.faults.calls[static_cast<int>(DosOp::Rename)] + 1;
  try {
    Run(0);
    FAIL() << "the pass went on";
  } catch (const PassEnd& end) {
    EXPECT_EQ(end.exitCode, 1);
  }
  EXPECT_EQ(seen.message, S(kJapaneseTexts.renameError));
  EXPECT_EQ(RunBatch(), "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n");
}

}  // namespace
}  // namespace qk::test

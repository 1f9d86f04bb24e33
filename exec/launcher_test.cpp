/*
 * Runs the launcher, end and restart writers against real directories and compares the files they
 * leave byte for byte. Failures are provoked by a batch directory that does not exist or by a
 * fault placed on a chosen DOS write. Within a launcher test the order of calls matters, because
 * each call meets the file the one before it left.
 */
#include "exec/launcher.h"

#include "tests/support/exec_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace qk::test {
namespace {

const std::string kStartForm = "ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n%QKTMP%QK$ \r\n";

TEST_F(ExecTest, LauncherStartAndParameterForms) {
  ASSERT_TRUE(WriteLauncher(*p, nullptr, 0));
  EXPECT_EQ(Slurp(Host("TMP/QK.BAT")), kStartForm);
  // The 37 fixed bytes, which end in a blank, plus CR LF.
  EXPECT_EQ(kStartForm.size(), 39u);

  // Blanks alone must arrive untrimmed, and 127 characters is the longest text the writer keeps
  // whole.
  struct Case { std::string typed; } cases[] = {{"A:\\DOC B"}, {"   "}, {std::string(127, 'x')}};
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteLauncher(*p, reinterpret_cast<const uint8_t*>(c.typed.data()), static_cast<int>(c.typed.size())));
    EXPECT_EQ(Slurp(Host("TMP/QK.BAT")), "ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n%QKTMP%QK$ " + c.typed + "\r\n");
  }
  // Back to the start form: the parameters of the last pass are gone.
  ASSERT_TRUE(WriteLauncher(*p, nullptr, 0));
  EXPECT_EQ(Slurp(Host("TMP/QK.BAT")), kStartForm);
  EXPECT_EQ(p->life.handles[kLauncher], 0);
}

// A launcher that already holds the bytes is not written again (its time
// stays); one that differs in any byte, or has more, is.
TEST_F(ExecTest, LauncherIsRewrittenOnlyWhenItDiffers) {
  auto stamp = [&] {
    struct stat st {};
    stat(Host("TMP/QK.BAT").c_str(), &st);
    return st.st_mtim.tv_sec;
  };
  // Sets the file back to a fixed past second, so a rewrite shows in the time without waiting for
  // the clock to move on.
  auto age = [&] {
    timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, Host("TMP/QK.BAT").c_str(), old, 0);
  };
  ASSERT_TRUE(WriteLauncher(*p, nullptr, 0));
  age();
  ASSERT_TRUE(WriteLauncher(*p, nullptr, 0));
  EXPECT_EQ(stamp(), 1000000000);
  EXPECT_EQ(Slurp(Host("TMP/QK.BAT")), kStartForm);

  const std::string typed = "A:\\DOC";
  const std::string want = "ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n%QKTMP%QK$ " + typed + "\r\n";
  std::string fixedPartChanged = want, paramChanged = want;
  fixedPartChanged[5] = 'X';
  // The last three bytes are the final parameter character, CR and LF, so this changes the "C" of
  // "DOC".
  paramChanged[want.size() - 3] = 'X';
  // One byte too many, a whole extra line, a missing LF, a change in either part, and an empty
  // file: each must be replaced by exactly the wanted bytes.
  const std::string cases[] = {want + "x",       want + "DIR\r\n", want.substr(0, want.size() - 1),
                               fixedPartChanged, paramChanged,      ""};
  for (const auto& before : cases) {
    std::ofstream(Host("TMP/QK.BAT"), std::ios::binary) << before;
    ASSERT_TRUE(WriteLauncher(*p, reinterpret_cast<const uint8_t*>(typed.data()), static_cast<int>(typed.size())));
    EXPECT_EQ(Slurp(Host("TMP/QK.BAT")), want) << before;
  }
  age();
  ASSERT_TRUE(WriteLauncher(*p, reinterpret_cast<const uint8_t*>(typed.data()), static_cast<int>(typed.size())));
  EXPECT_EQ(stamp(), 1000000000);
}

TEST_F(ExecTest, LauncherFailuresAreReported) {
  UseBatchDir("A:\\MISSING\\");
  EXPECT_FALSE(WriteLauncher(*p, nullptr, 0));
  // A write the disk refuses leaves a launcher that would break the loop.
  UseBatchDir("A:\\TMP\\");
  p->m.dos.faults.op = DosOp::Write;
  // The count so far plus one aims the fault at the next write, the first piece of the launcher.
  p->m.dos.faults.at = p->m.dos.faults.calls[static_cast<int>(DosOp::Write)] + 1;
  EXPECT_FALSE(WriteLauncher(*p, nullptr, 0));
}

TEST_F(ExecTest, EndVariantClosesTheItemBatchAndStoresTheRecord) {
  UseLibrary("010100000000\r\n/001.BAT    T\r\nDIR\r\n\x1a");
  p->life.libraryOpen = true;
  p->life.recordAllowed = true;
  p->sel.currentPage = 2;
  p->sel.currentRow = 6;
  p->sel.selectedIndex = 44;
  uint16_t open = DosCreate(p->m, "A:\\TMP\\001.BAT", 0x20);
  ASSERT_NE(open, 0);
  // The slot holds an open item batch, which WriteEndBatch has to close before it puts its own
  // handle there.
  p->life.handles[kRunBatchEnd] = open;

  ASSERT_TRUE(WriteEndBatch(*p, RecordPointer{0x12, 0x1A4}));
  std::string end = Slurp(Host("TMP/QK$.BAT"));
  EXPECT_EQ(end, "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n");
  // 5 bytes for the CLS line, 10 for "SET QKLIB=", 10 for the path and 2 for CR LF.
  EXPECT_EQ(end.size(), 27u);
  EXPECT_EQ(p->life.handles[kRunBatchEnd], 0);
  EXPECT_FALSE(DosClose(p->m, open));  // already closed
  // The pointer's two values stand last in the record as four hex digits each, 0012 and 01A4.
  EXPECT_EQ(Slurp(Host("MENU.LB")).substr(0, 14), "0305001201A4\r\n");

  UseBatchDir("A:\\MISSING\\");
  EXPECT_FALSE(WriteEndBatch(*p, RecordPointer{}));
}

// This writer returns nothing, so its failure can be seen only by what is absent from the disk.
TEST_F(ExecTest, RestartVariant) {
  WriteRestartBatch(*p);
  EXPECT_EQ(Slurp(Host("TMP/QK$.BAT")), "SET QKLIB=A:\\MENU.LB\r\n%QKTMP%QK\r\n");
  UseBatchDir("A:\\MISSING\\");
  WriteRestartBatch(*p);  // silent
  EXPECT_FALSE(FileExists(Host("MISSING")));
}

}  // namespace
}  // namespace qk::test

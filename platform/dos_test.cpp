#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/support/temp_dir.h"

namespace qk {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temp folder mapped as drive A, with a folder and a file in mixed case.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    mkdir((root_ + "/Sub").c_str(), 0755);
    std::ofstream(root_ + "/menu.lb", std::ios::binary) << "hello";
    m_ = std::make_unique<Machine>();
    std::string drive = "QKDRIVE_A=" + root_;
    const char* env[] = {drive.c_str(), "QKLIB=A:\\MENU.LB", nullptr};
    const char* argv[] = {"qk_exe", nullptr};
    DosInit(*m_, 1, argv, env);
  }

  std::string Resolve(const char* dos) {
    char out[kHostPath];
    if (!ResolveDosPath(m_->dos, dos, out, sizeof out)) return "<fail>";
    return out;
  }

  qk::test::TempDir temp_{"qkdos"};
  std::string root_;
  std::unique_ptr<Machine> m_;
};

TEST_F(DosTest, PathsMapOntoTheDriveWithoutRegardToCase) {
  struct Case { const char* dos; std::string host; } cases[] = {
      {"A:\\MENU.LB", "/menu.lb"},
      {"a:/menu.LB", "/menu.lb"},
      {"\\MENU.LB", "/menu.lb"},           // root of the default drive
      {"A:\\SUB\\NEW.TXT", "/Sub/NEW.TXT"},  // a new name keeps its spelling
      {"A:\\sub\\..\\.\\MENU.LB", "/menu.lb"},
      {"A:\\..\\..\\MENU.LB", "/menu.lb"},   // ".." never leaves the drive
      {"A:\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Resolve(c.dos), root_ + c.host) << c.dos;
  EXPECT_EQ(Resolve("B:\\MENU.LB"), "<fail>");        // unmapped drive
  EXPECT_EQ(Resolve("A:\\NOPE\\MENU.LB"), "<fail>");  // a folder on the way is missing
  EXPECT_EQ(Resolve("A:\\MENU.LB\\X"), "<fail>");  // a file is no folder
  char small[8];
  EXPECT_FALSE(ResolveDosPath(m_->dos, "A:\\MENU.LB", small, sizeof small));
}

TEST_F(DosTest, NamesDifferingOnlyInCaseChooseTheSameFileEveryTime) {
  std::ofstream(root_ + "/Menu.Lb", std::ios::binary) << "second";
  EXPECT_EQ(Resolve("A:\\menu.lb"), root_ + "/menu.lb");  // the exact spelling
  EXPECT_EQ(Resolve("A:\\MENU.LB"), root_ + "/Menu.Lb");  // else the first in byte order
}

// A folder a lookup had to scan is read once for as long as it stays
// unchanged: a name added behind a folder time set back is not seen; the
// time moving on, or a change made through the program, is.
TEST_F(DosTest, FolderListingsAreKeptWhileTheFolderIsUnchanged) {
  auto age = [&] {
    const timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(root_.c_str(), old), 0);
  };
  age();
  EXPECT_EQ(Resolve("A:\\SUB\\X"), root_ + "/Sub/X");  // scans the root and keeps its names
  mkdir((root_ + "/Twin").c_str(), 0755);
  age();
  EXPECT_EQ(Resolve("A:\\TWIN"), root_ + "/TWIN");  // the kept names: a new name as spelt
  ASSERT_EQ(utimes(root_.c_str(), nullptr), 0);
  EXPECT_EQ(Resolve("A:\\TWIN"), root_ + "/Twin");
  age();
  EXPECT_EQ(Resolve("A:\\SUB"), root_ + "/Sub");  // kept again
  uint16_t h = DosCreate(*m_, "A:\\New.Txt", 0);
  ASSERT_NE(h, 0);
  DosClose(*m_, h);
  age();
  EXPECT_EQ(Resolve("A:\\NEW.TXT"), root_ + "/New.Txt");
}

TEST_F(DosTest, PathsWhoseLastNamesDifferNeverMeet) {
  // Where the last names differ other than in case, resolving both can
  // never give one host path; everything else is left to the resolver.
  struct Case { const char* a; const char* b; bool mayMeet; } cases[] = {
      {"A:\\MENU.LB", "a:/sub/../menu.lb", true},
      {"A:\\SUB\\QK.BAT", "A:\\QK.BAT", true},  // same name, other folders: the resolver decides
      {"A:\\MENU.LB", "A:\\MENU.LB.", false},
      {"A:\\MENU", "A:\\MENU.LB", false},
      {"A:\\SUB\\..", "A:\\SUB", true},          // ".." names a folder by another name
      {"A:\\", "A:\\MENU.LB", true},
      {"A:\\SUB\\", "A:\\sub", true},             // a separator at the end ends no name
      {"A:\\\x95\\", "A:\\X", true},            // names beyond ASCII are left to the resolver
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(DosPathsMayMeet(c.a, c.b), c.mayMeet);
    EXPECT_EQ(DosPathsMayMeet(c.b, c.a), c.mayMeet);
    if (!c.mayMeet) {
      EXPECT_NE(Resolve(c.a), Resolve(c.b));
    }
  }
}

TEST_F(DosTest, NoPathEverLeavesTheDrive) {
  std::mt19937 rng(7);
  const char parts[][6] = {"..", ".", "SUB", "sub", "\\", "/", "X", "\x95\x5C", "\x82", "A:", "..\\"};
  for (int round = 0; round < 3000; ++round) {
    std::string path = "A:";
    int n = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < n; ++k) path += (rng() % 5 == 0) ? std::string(1, static_cast<char>(rng() % 255 + 1))
                                                          : std::string(parts[rng() % std::size(parts)]);
    char out[kHostPath];
    if (!ResolveDosPath(m_->dos, path.c_str(), out, sizeof out)) continue;
    ASSERT_EQ(std::string(out).compare(0, root_.size(), root_), 0) << path;
    ASSERT_TRUE(out[root_.size()] == '\0' || out[root_.size()] == '/') << path;
    ASSERT_EQ(std::string(out).find("/../"), std::string::npos) << path;
  }
}

TEST_F(DosTest, RelativeNamesLandInTheCurrentDirectory) {
  char cwd[kHostPath];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir((root_ + "/Sub").c_str()), 0);
  std::string got = Resolve("001.BAT");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(got, root_ + "/Sub/001.BAT");
}

TEST_F(DosTest, ShiftJisNamesBecomeUtf8AndTrailBytesAreNoSeparators) {
  // "表" is 95h 5Ch: its trail byte is a backslash.
  EXPECT_EQ(Resolve("A:\\\x95\x5C.TXT"), root_ + "/表.TXT");
}

TEST_F(DosTest, ReadWriteSeekAndTheEndOfFile) {
  uint16_t h = DosOpen(*m_, "A:\\MENU.LB", 0);
  ASSERT_GE(h, 5);
  char buf[16];
  EXPECT_EQ(DosRead(*m_, h, buf, sizeof buf), 5);
  EXPECT_EQ(DosRead(*m_, h, buf, sizeof buf), 0);
  uint32_t pos = 99;
  EXPECT_TRUE(DosSeek(*m_, h, -2, 2, &pos));
  EXPECT_EQ(pos, 3u);
  EXPECT_EQ(DosRead(*m_, h, buf, sizeof buf), 2);
  EXPECT_EQ(DosWrite(*m_, h, "x", 1), -1);  // opened for reading
  EXPECT_FALSE(DosSeek(*m_, h, -1, 0, &pos));
  EXPECT_FALSE(DosSeek(*m_, h, 0, 3, &pos));
  EXPECT_FALSE(DosSeek(*m_, h, -10, 1, &pos));
  EXPECT_TRUE(DosSeek(*m_, h, 0, 1, &pos));
  EXPECT_EQ(pos, 5u);
  EXPECT_TRUE(DosClose(*m_, h));
  EXPECT_FALSE(DosClose(*m_, h));
  EXPECT_EQ(DosRead(*m_, h, buf, 1), -1);

  uint16_t w = DosCreate(*m_, "A:\\SUB\\Out.Bat", 0x20);
  ASSERT_NE(w, 0);
  EXPECT_EQ(DosWrite(*m_, w, "ab\r\n", 4), 4);
  EXPECT_TRUE(DosClose(*m_, w));
  EXPECT_EQ(Slurp(root_ + "/Sub/Out.Bat"), "ab\r\n");
  // Create empties an existing file, found without regard to case.
  w = DosCreate(*m_, "A:\\SUB\\OUT.BAT", 0x20);
  ASSERT_NE(w, 0);
  EXPECT_TRUE(DosClose(*m_, w));
  EXPECT_EQ(Slurp(root_ + "/Sub/Out.Bat"), "");
}

TEST_F(DosTest, ReadingAheadChangesNoReadSeekOrWrite) {
  // Two blocks read through a read-ahead, then one of the ways a handle
  // goes on: each must see exactly what it sees without the read-ahead.
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>('a' + i % 26);
  enum class Then { ReadOn, Seek, ReadElsewhere, Write, Fault, Close };
  struct Case { const char* name; Then then; uint32_t cap; } cases[] = {
      {"the blocks read on past the end", Then::ReadOn, 4096},
      {"a buffer shorter than the file", Then::ReadOn, 2560},
      {"a seek from the position", Then::Seek, 4096},
      {"a read into another buffer", Then::ReadElsewhere, 4096},
      {"a write", Then::Write, 4096},
      {"a read made to fail", Then::Fault, 4096},
      {"a close and a new open", Then::Close, 4096},
  };
  auto run = [&](const Case& c, bool ahead) {
    std::ofstream(root_ + "/big.lb", std::ios::binary) << data;
    m_->dos.faults = DosFaults{};
    std::string seen;
    uint16_t h = DosOpen(*m_, "A:\\BIG.LB", 2);
    EXPECT_NE(h, 0);
    std::vector<char> image(4096, 0);
    if (ahead) DosReadAhead(*m_, h, image.data(), c.cap);
    size_t reached = 0;  // the image as far as the reads filled it (the rest may hold bytes early)
    auto block = [&](int r) {
      const int32_t n = DosRead(*m_, h, image.data() + r * 1024, 1024);
      seen += std::to_string(n) + " ";
      if (n > 0) reached = std::max(reached, static_cast<size_t>(r * 1024 + n));
    };
    block(0);
    block(1);
    char other[10] = {};
    uint32_t pos = 0;
    switch (c.then) {
      case Then::ReadOn: block(2); block(3); block(3); break;
      case Then::Seek:
        EXPECT_TRUE(DosSeek(*m_, h, -10, 1, &pos));
        seen += std::to_string(pos) + " ";
        block(2);
        break;
      case Then::ReadElsewhere:
        seen += std::to_string(DosRead(*m_, h, other, sizeof other)) + " ";
        seen += std::string(other, sizeof other) + " ";
        block(2);
        break;
      case Then::Write: EXPECT_EQ(DosWrite(*m_, h, "XY", 2), 2); break;
      case Then::Fault:
        m_->dos.faults.op = DosOp::Read;
        m_->dos.faults.at = 1;
        block(2);
        block(2);
        break;
      case Then::Close:
        EXPECT_TRUE(DosClose(*m_, h));
        h = DosOpen(*m_, "A:\\BIG.LB", 0);
        block(2);
        break;
    }
    EXPECT_TRUE(DosClose(*m_, h));
    return seen + "| " + std::string(image.data(), reached) + " | " + Slurp(root_ + "/big.lb");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c, true), run(c, false));
  }
}

TEST_F(DosTest, FoldersAndMissingFilesFail) {
  EXPECT_EQ(DosOpen(*m_, "A:\\SUB", 0), 0);
  EXPECT_EQ(DosCreate(*m_, "A:\\SUB", 0x20), 0);
  EXPECT_EQ(DosOpen(*m_, "A:\\MISSING.LB", 0), 0);
  EXPECT_EQ(DosOpen(*m_, "A:\\MENU.LB", 3), 0);
  EXPECT_EQ(DosOpen(*m_, "C:\\MENU.LB", 0), 0);
  EXPECT_FALSE(DosDelete(*m_, "A:\\MISSING.LB"));
  EXPECT_FALSE(DosDelete(*m_, "A:\\SUB"));
  EXPECT_TRUE(DosDelete(*m_, "A:\\Menu.Lb"));
  EXPECT_FALSE(Slurp(root_ + "/menu.lb") == "hello");
}

TEST_F(DosTest, RenameMovesAnOpenFileButNeverReplaces) {
  uint16_t h = DosOpen(*m_, "A:\\MENU.LB", 2);
  ASSERT_NE(h, 0);
  EXPECT_TRUE(DosRename(*m_, "A:\\MENU.LB", "A:\\SUB\\MENU.BAK"));
  EXPECT_EQ(DosWrite(*m_, h, "!", 1), 1);
  EXPECT_TRUE(DosClose(*m_, h));
  EXPECT_EQ(Slurp(root_ + "/Sub/MENU.BAK"), "!ello");
  std::ofstream(root_ + "/other", std::ios::binary) << "keep";
  EXPECT_FALSE(DosRename(*m_, "A:\\SUB\\MENU.BAK", "A:\\OTHER"));
  EXPECT_EQ(Slurp(root_ + "/other"), "keep");
  EXPECT_FALSE(DosRename(*m_, "A:\\GONE", "A:\\NEW"));
}

TEST_F(DosTest, HandlesRunOutAndComeBack) {
  uint16_t hs[kDosHandles];
  for (auto& h : hs) ASSERT_NE(h = DosOpen(*m_, "A:\\MENU.LB", 0), 0);
  EXPECT_EQ(hs[0], 5);
  EXPECT_EQ(DosOpen(*m_, "A:\\MENU.LB", 0), 0);
  EXPECT_TRUE(DosClose(*m_, hs[3]));
  EXPECT_EQ(DosOpen(*m_, "A:\\MENU.LB", 0), hs[3]);
}

TEST_F(DosTest, FaultInjectionFailsExactlyTheNthCall) {
  m_->dos.faults.op = DosOp::Open;
  m_->dos.faults.at = 2;
  uint16_t a = DosOpen(*m_, "A:\\MENU.LB", 0);
  uint16_t b = DosOpen(*m_, "A:\\MENU.LB", 0);
  uint16_t c = DosOpen(*m_, "A:\\MENU.LB", 0);
  EXPECT_NE(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_NE(c, 0);
  // Counted over every op kind, and stopping the pass instead.
  m_->dos.faults = DosFaults{};
  m_->dos.faults.at = 2;
  m_->dos.faults.stop = true;
  char buf[4];
  EXPECT_GE(DosRead(*m_, a, buf, 1), 0);
  try {
    DosRead(*m_, a, buf, 1);
    ADD_FAILURE() << "no stop";
  } catch (const PassEnd& e) {
    EXPECT_EQ(e.exitCode, 137);
  }
  EXPECT_EQ(m_->dos.faults.calls[static_cast<int>(DosOp::Read)], 2u);
  // A close made to fail still gives the handle back.
  m_->dos.faults = DosFaults{};
  m_->dos.faults.op = DosOp::Close;
  m_->dos.faults.at = 1;
  EXPECT_FALSE(DosClose(*m_, a));
  EXPECT_EQ(DosRead(*m_, a, buf, 1), -1);
  EXPECT_TRUE(DosClose(*m_, c));
}

TEST(DosInitTest, TailEnvironmentAndClock) {
  auto m = std::make_unique<Machine>();
  std::string longArg(200, 'x');
  const char* argv[] = {"qk_exe", "A:\\MENU.LB", longArg.c_str(), nullptr};
  std::string huge = "BIG=" + std::string(40000, 'y');
  const char* env[] = {"QKCLOCK=2024-02-29T23:59:58", huge.c_str(), "QKTMP=A:\\TMP", nullptr};
  DosInit(*m, 3, argv, env);
  EXPECT_EQ(m->dos.tail[0], 126);
  EXPECT_EQ(0, std::memcmp(m->dos.tail + 1, " A:\\MENU.LB xxx", 15));
  EXPECT_EQ(m->dos.tail[127], '\r');
  // The entry that does not fit is left out; the block ends with an empty entry.
  const char expect[] = "QKCLOCK=2024-02-29T23:59:58\0QKTMP=A:\\TMP\0";
  ASSERT_EQ(m->dos.envLen, sizeof expect);
  EXPECT_EQ(0, std::memcmp(m->dos.env, expect, sizeof expect));
  MachineReset(*m);
  AdvanceTime(*m, 2500);
  DosDateTime t = DosGetDateTime(*m);
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.weekday, 5);  // a Friday
  uint8_t cal[6];
  ReadCalendar(*m, cal);
  const uint8_t want[6] = {0x24, 0x35, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(cal, want, 6));

  const char* argv0[] = {"qk_exe", nullptr};
  DosInit(*m, 1, argv0, env);
  EXPECT_EQ(m->dos.tail[0], 0);
  EXPECT_EQ(m->dos.tail[1], '\r');
}

}  // namespace
}  // namespace qk

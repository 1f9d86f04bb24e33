/*
 * Checks the snapshot writers against a machine whose fields each test sets directly. The
 * attribute and state parts are compared with text spelled out by hand. The file test then writes
 * a whole snapshot into a temporary folder and compares its text files with what the in-memory
 * functions return, and its PGM with chosen pixels. The last test covers folders and files that
 * cannot be written.
 */
#include "platform/headless/snapshot.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/machine.h"
#include "tests/support/temp_dir.h"

namespace qk {
namespace {

// A file that cannot be opened yields an empty string, so a missing file shows up as a failed
// comparison.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class SnapshotTest : public ::testing::Test {
 protected:
  // MachineReset is not called, so the zeros expected below are those of a newly made Machine.
  void SetUp() override {
    m_ = std::make_unique<Machine>();
    dir_ = temp_.path();
  }
  std::unique_ptr<Machine> m_;
  qk::test::TempDir temp_{"qksnap"};
  std::string dir_;
};

TEST_F(SnapshotTest, AttributesAsHexRows) {
  Machine& m = *m_;
  m.text.attr[CellIndex(0, 0)] = 0xE1;
  m.text.attr[CellIndex(79, 0)] = 0x0A;
  m.text.attr[CellIndex(1, 24)] = 0xC5;
  char buf[kSnapAttrCap];
  // The length returned bounds the string, as the writer adds no terminating NUL; a buffer too
  // short would give an empty string.
  std::string got(buf, SnapshotAttr(m, buf, sizeof buf));
  std::string row0 = "E1" + std::string(78 * 2, '0') + "0A\n";
  std::string zero = std::string(160, '0') + "\n";
  // Column 0 gives "00", column 1 "C5", and the other 78 cells 156 zeros.
  std::string row24 = "00C5" + std::string(156, '0') + "\n";
  std::string want = row0;
  for (int r = 1; r < 24; ++r) want += zero;
  want += row24;
  EXPECT_EQ(got, want);
}

TEST_F(SnapshotTest, StateLines) {
  Machine& m = *m_;
  m.con.col = 12;
  m.con.row = 3;
  m.con.cursorShown = true;
  m.gfx.displayPage = 1;
  m.gfx.analog16 = true;
  // The state line prints green, red, blue: entry 10 is 10, 7, 5 and reads "A75".
  for (int i = 0; i < 16; ++i) m.gfx.palette[i] = PaletteEntry{static_cast<uint8_t>(i), 7, static_cast<uint8_t>(15 - i)};
  m.mouse.present = true;
  m.mouse.x = 320;
  m.mouse.y = 200;
  m.mouse.shownCounter = 0;
  m.timer.armed = true;
  m.con.bells = 2;
  char buf[kSnapStateCap];
  std::string got(buf, SnapshotState(m, buf, sizeof buf));
  EXPECT_EQ(got,
            "cursor 12 3\n"
            "cursor-shown 1\n"
            "fkey-row 0\n"
            "display-page 1\n"
            "draw-page 0\n"
            "colour-mode 16\n"
            "palette 07F 17E 27D 37C 47B 57A 679 778 877 976 A75 B74 C73 D72 E71 F70\n"
            "pointer 320 200\n"
            "pointer-shown 1\n"
            "clock 1\n"
            "bells 2\n");
  // The tick stops when its interrupt is masked; a hidden pointer, or one
  // without a driver, is not shown.
  m.timer.picMask = 0x01;
  m.mouse.shownCounter = -1;
  got.assign(buf, SnapshotState(m, buf, sizeof buf));
  // The leading newline ties the match to the start of a line, and the run of three lines also
  // fixes their order.
  EXPECT_NE(got.find("\npointer-shown 0\nclock 0\nbells 2\n"), std::string::npos) << got;
  m.mouse.shownCounter = 0;
  m.mouse.present = false;
  got.assign(buf, SnapshotState(m, buf, sizeof buf));
  EXPECT_NE(got.find("\npointer-shown 0\n"), std::string::npos) << got;
}

TEST_F(SnapshotTest, FilesOfASnapshot) {
  Machine& m = *m_;
  m.gfx.displayPage = 1;
  SetPixel(m.gfx, 1, 0, 0, 15);
  SetPixel(m.gfx, 1, 639, 399, 7);
  SetPixel(m.gfx, 0, 5, 5, 3);  // not the displayed page
  m.text.attr[0] = 0x41;
  char err[512] = "";
  ASSERT_TRUE(WriteSnapshot(m, dir_.c_str(), "one", err, sizeof err)) << err;
  std::string pgm = Slurp(dir_ + "/one.pgm");
  std::string header = "P5\n640 400\n15\n";
  // Stops the test on a wrong size, since the pixel lookups below index up to byte 255999.
  ASSERT_EQ(pgm.size(), header.size() + 640 * 400);
  EXPECT_EQ(pgm.substr(0, header.size()), header);
  std::string px = pgm.substr(header.size());
  EXPECT_EQ(px[0], 15);
  EXPECT_EQ(px[640 * 400 - 1], 7);
  // Pixel (5, 5) was set on page 0 only, so a 3 here would mean the wrong page was written.
  EXPECT_EQ(px[5 * 640 + 5], 0);
  // The text part has the largest cap, so one buffer serves the three parts.
  char buf[kSnapTextCap];
  EXPECT_EQ(Slurp(dir_ + "/one.attr"), std::string(buf, SnapshotAttr(m, buf, sizeof buf)));
  EXPECT_EQ(Slurp(dir_ + "/one.state"), std::string(buf, SnapshotState(m, buf, sizeof buf)));
  EXPECT_EQ(Slurp(dir_ + "/one.txt"), std::string(buf, SnapshotText(m, buf, sizeof buf)));
  // A second snapshot of the same name replaces the first.
  m.text.attr[0] = 0x00;
  ASSERT_TRUE(WriteSnapshot(m, dir_.c_str(), "one", err, sizeof err)) << err;
  EXPECT_EQ(Slurp(dir_ + "/one.attr").substr(0, 2), "00");
}

TEST_F(SnapshotTest, FolderThatCannotTakeSnapshots) {
  char err[512];
  std::string file = dir_ + "/plain";
  // The temporary stream closes at the end of the statement, so the file exists before the checks
  // run.
  std::ofstream(file) << "x";
  struct {
    std::string dir;
    const char* says;
  } cases[] = {
      {dir_ + "/missing", "QKSNAP"},
      {file, "is not a folder"},
      {"", "QKSNAP names no folder"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(SnapshotDirUsable(c.dir.c_str(), err, sizeof err)) << c.dir;
    EXPECT_NE(std::string(err).find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::string(err).find('\n'), std::string::npos);
  }
  EXPECT_TRUE(SnapshotDirUsable(dir_.c_str(), err, sizeof err));
  // A file cannot be written where a folder of its name stands.
  mkdir((dir_ + "/two.attr").c_str(), 0755);
  // The txt part is written before attr, so two.txt is left behind when opening two.attr fails.
  EXPECT_FALSE(WriteSnapshot(*m_, dir_.c_str(), "two", err, sizeof err));
  EXPECT_NE(std::string(err).find("two.attr"), std::string::npos) << err;
}

}  // namespace
}  // namespace qk

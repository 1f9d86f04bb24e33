/*
 * Builds libraries as byte strings, loads them into a fresh program and compares the state left
 * behind with values worked out by hand. Load also runs the index pass, which is why item counts,
 * settings and the record flag can be checked straight after it. That pass leaves the read cursor
 * at 0, so a test can then walk the same image again with ReadLine. ApplyResumeRecord is a
 * separate step and must follow the load, since it reads the record from the image. The last test
 * calls the steps one by one on random bytes and checks bounds instead of exact values.
 */
#include "library/loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/support/program_fixture.h"

namespace qk {
namespace {

using test::ItemCount;
using test::LibText;
using test::Load;
using test::NewProgram;

// Takes lineLen bytes with the line end included, so a test can see how much of the CR LF fitted
// in the buffer.
std::string Line(const Library& lib) { return std::string(reinterpret_cast<const char*>(lib.lineBuf), lib.lineLen); }

// Library bytes of exactly `size` bytes: a record, then item lines of 20
// bytes each ("/NNNNN    title...\r\n"), filler, and the end mark last when
// asked.
std::string SizedLibrary(size_t size, bool endMarkLast) {
  std::string s = "0101000000000\r\n";
  s.erase(12, 1);  // twelve characters
  int n = 0;
  // The last byte stays free for the end mark or an x. The filler has no line end and is shorter
  // than the line buffer, so ReadLine never returns it as a line.
  while (s.size() + 20 <= size - 1) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "/%05d    TITLE  \r\n", n++ % 100000);
    s += buf;
  }
  while (s.size() < size - 1) s += 'x';
  s += endMarkLast ? '\x1A' : 'x';
  return s;
}

TEST(Loader, ImageBoundaryCases) {
  struct Case {
    const char* what;
    size_t size;
    bool endMarkLast;
    bool truncated;
  };
  // The image holds 56 blocks of 1,024 bytes, 57,344 in all. 56,321 is 55 blocks plus one byte, so
  // the last read still returns data and the backward scan runs, but it meets the end mark at
  // once. At 2,000 bytes the last block is never reached and no scan takes place.
  const Case cases[] = {
      {"exactly the image, ending in the end mark", 57344, true, false},
      {"just over 55 blocks, ending in the end mark", 56321, true, false},
      {"longer than the image", 60000, true, true},
      {"the image size without an end mark", 57344, false, true},
      {"small", 2000, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = NewProgram();
    const std::string bytes = SizedLibrary(c.size, c.endMarkLast);
    Load(*p, bytes);
    EXPECT_EQ(p->lib.truncated, c.truncated);
    EXPECT_EQ(p->lib.fileSize, c.size);
    const uint32_t loaded = c.size < 57344 ? c.size : 57344;
    // A cut moves only loadedEnd; dataEnd still counts the bytes that were read.
    EXPECT_EQ(p->lib.dataEnd, loaded);
    if (!c.truncated) {
      EXPECT_EQ(p->lib.loadedEnd, loaded);
      continue;
    }
    // The last item line begun inside the image and every later one are gone;
    // the image ends with the end mark put in place of its "/".
    size_t lastItem = bytes.rfind("\n/", 57343 - 1);
    // The search began at 57,342, the last place where both the LF and the "/" lie inside the
    // image.
    ASSERT_NE(lastItem, std::string::npos);
    const uint32_t cut = static_cast<uint32_t>(lastItem + 1);
    EXPECT_EQ(p->lib.image[cut], kEndMark);
    EXPECT_EQ(p->lib.loadedEnd, cut + 1);
    int expectItems = 0;
    // The bound leaves out the item line at the cut itself, whose "/" is now the end mark.
    for (size_t i = 0; i + 1 < cut; ++i)
      if (bytes[i] == '\n' && bytes[i + 1] == '/') ++expectItems;
    // An image this full has far more item lines than the table holds, so the limit decides the
    // count here.
    EXPECT_EQ(ItemCount(*p), std::min(expectItems, kItems));
  }
}

TEST(Loader, LongFileWithEndMarkInsideIsNotCut) {
  auto p = NewProgram();
  std::string bytes = LibText({"010100000000", "/001    A", "/002    B"});
  // The last read returns data, so the backward scan runs. It passes the z bytes and meets the end
  // mark before any item line, which leaves loadedEnd equal to dataEnd.
  bytes.resize(60000, 'z');  // junk after the end mark
  Load(*p, bytes);
  EXPECT_FALSE(p->lib.truncated);
  EXPECT_EQ(p->lib.loadedEnd, 57344u);
  EXPECT_EQ(ItemCount(*p), 2);
}

TEST(Loader, LineNumbersCountEveryPhysicalLine) {
  auto p = NewProgram();
  const std::string longLine(300, 'L');
  Load(*p, LibText({"010100000000", "#00 5_R_ 707 C0C", "#52 12", "#53 30", "/001    FIRST", longLine, "/002    SECOND",
                    "", "/003    THIRD"}));
  ASSERT_EQ(ItemCount(*p), 3);
  EXPECT_EQ(p->lib.items[0].line, 5);
  EXPECT_EQ(p->lib.items[1].line, 7);  // the 300-character line counts as one
  EXPECT_EQ(p->lib.items[2].line, 9);
  EXPECT_EQ(p->lib.cursor, 0u);
  const char* second = reinterpret_cast<const char*>(p->lib.image + p->lib.items[1].pos);
  EXPECT_EQ(std::strncmp(second, "/002", 4), 0);
}

TEST(Loader, NothingAfterThe248thItemLineCounts) {
  auto p = NewProgram();
  std::string s = "010100000000\r\n*FIRST\r\n";
  // Appended, not "literal" + std::to_string(...): GCC 12 at -O2 warns
  // falsely there (-Wrestrict in char_traits.h, GCC bug 105651).
  for (int i = 0; i < 248; ++i) s.append("/").append(std::to_string(i)).append("       T\r\n");
  s += "/EXTRA   T\r\n#52 20\r\n*LATE\r\n#05 1___ 111 222\r\n\x1A";
  // The index pass stops at the 248th item line, so the four lines after it are never read: the
  // settings checked below keep their built-in values and only the first page line counts.
  Load(*p, s);
  EXPECT_EQ(ItemCount(*p), 248);
  EXPECT_EQ(p->settings.titleColumn, 10);
  EXPECT_EQ(p->pages.lineCount, 1);
  EXPECT_FALSE(p->settings.pos[5].present);
  EXPECT_EQ(p->settings.attr[5], 7 * 32 + 1);
}

TEST(ReadLine, LineLengthRule) {
  auto p = NewProgram();
  // The line buffer holds 128 bytes. 126 characters and CR LF fill it exactly, 127 leave room for
  // the CR alone, and of 200 only the first 128 are kept.
  const std::string l126(126, 'a'), l127(127, 'b'), l200(200, 'c');
  Load(*p, LibText({l126, l127, "next", l200, "after"}));
  Library& lib = p->lib;
  lib.cursor = 0;
  ASSERT_TRUE(ReadLine(lib));
  EXPECT_EQ(Line(lib), l126 + "\r\n");
  ASSERT_TRUE(ReadLine(lib));
  EXPECT_EQ(Line(lib), l127 + "\r");  // its LF is lost
  ASSERT_TRUE(ReadLine(lib));
  // The LF that did not fit was still consumed; otherwise an empty line would come back here.
  EXPECT_EQ(Line(lib), "next\r\n");
  ASSERT_TRUE(ReadLine(lib));
  EXPECT_EQ(Line(lib), std::string(128, 'c'));
  ASSERT_TRUE(ReadLine(lib));
  EXPECT_EQ(Line(lib), "after\r\n");
  EXPECT_FALSE(ReadLine(lib));
  // Reading again at the end must not move the cursor.
  const uint32_t atEnd = lib.cursor;
  EXPECT_FALSE(ReadLine(lib));
  EXPECT_EQ(lib.cursor, atEnd);
}

TEST(ReadLine, EndOfDataAndEndMark) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string l200(200, 'q');
  // An unfinished last line is dropped when it is short, but returned once it has filled the 128
  // bytes. The literal with abc is split because the hex escape would otherwise take those letters
  // as digits.
  const Case cases[] = {
      {"a last line without CR LF is never returned", "one\r\ntwo\x1A", {"one\r\n"}},
      {"no end mark: the data ends the library", "one\r\ntwo\r\nthree", {"one\r\n", "two\r\n"}},
      {"a long line cut by the end mark", "x\r\n" + l200 + "\x1A", {"x\r\n", std::string(128, 'q')}},
      {"a long line cut by the end of the data", l200, {std::string(128, 'q')}},
      {"nothing at all", "", {}},
      {"an end mark first", "\x1A" "abc\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = NewProgram();
    Load(*p, c.bytes);
    std::vector<std::string> got;
    while (ReadLine(p->lib)) {
      got.push_back(Line(p->lib));
      ASSERT_LE(p->lib.cursor, p->lib.dataEnd);
      // Stops the test if ReadLine no longer advances.
      ASSERT_LT(got.size(), 10u);
    }
    EXPECT_EQ(got, c.lines);
    EXPECT_LE(p->lib.cursor, p->lib.dataEnd);
  }
}

TEST(ResumeRecord, AppliedToTheSelection) {
  struct Case {
    std::string first;
    int page, row, index;
  };
  // "0103" is page 1, position 3: page index 0, row 3 + 1 = 4, item index 2. A position outside 1
  // to 20 becomes 1, so "0321" gives row 2 and index 40, while a page outside 1 to 10 resets the
  // whole selection. Four digits are enough here, although HasResumeRecord wants twelve
  // characters.
  const Case cases[] = {
      {"0103014000C8", 0, 4, 2},  {"0400AAAABBBB", 3, 2, 60}, {"0300", 2, 2, 40},  {"0320", 2, 21, 59},
      {"0321", 2, 2, 40},         {"1005", 9, 6, 184},        {"0005", 0, 2, 0},   {"1101", 0, 2, 0},
      {"ab01", 0, 2, 0},          {"0", 0, 2, 0},             {"#00 5_R_", 0, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    auto p = NewProgram();
    // A page other than 0 beforehand shows that a refused record really resets the selection.
    p->sel.currentPage = 7;
    // The single "0" goes in without a line end, so the library is one byte long.
    Load(*p, c.first.size() == 1 ? c.first : LibText({c.first, "/001    A"}));
    ApplyResumeRecord(*p);
    EXPECT_EQ(p->sel.currentPage, c.page);
    EXPECT_EQ(p->sel.currentRow, c.row);
    EXPECT_EQ(p->sel.selectedIndex, c.index);
    EXPECT_EQ(p->sel.selectedIndex, p->sel.currentPage * 20 + p->sel.currentRow - 2);
  }
}

TEST(ResumeRecord, BuiltInItsFileForm) {
  uint8_t out[12];
  // Page and row go back to their 1-based file form: page 0 becomes 01 and row 4 becomes 03. The
  // other two values take four hex digits each.
  BuildResumeRecord(0, 4, 0x140, 0xC8, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 12), "0103014000C8");
  BuildResumeRecord(9, 21, 0xABCD, 0x0F, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 12), "1020ABCD000F");
}

TEST(ResumeRecord, OnlyATwelveCharacterFirstLineIsARecord) {
  struct Case {
    std::string bytes;
    bool record;
  };
  // The setting, item and page lines here are also twelve characters long, so only their first
  // character rules them out.
  const Case cases[] = {
      {LibText({"010100000000", "/001 A"}), true},
      {LibText({"0101000000", "/001 A"}), false},          // too short
      {LibText({"0101000000000", "/001 A"}), false},       // too long
      {LibText({"#52 10      ", "/001 A"}), false},        // a setting line
      {LibText({"/ABC    ITEM", "BODY"}), false},          // an item line
      {LibText({"*PAGE1  NAME", "/001 A"}), false},        // a page line
      {"010100000000\n\r/001 A\r\n\x1A", false},           // not CR LF
      {"010100000000", false},                             // no line end at all
      {"010100000000\r", false},
      {"0101\x1A" "0000000\r\n", false},                    // the end mark inside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto p = NewProgram();
    Load(*p, c.bytes);
    EXPECT_EQ(HasResumeRecord(p->lib), c.record);
    EXPECT_EQ(p->life.recordAllowed, c.record);
  }
}

TEST(Loader, AnyBytesAreSafe) {
  // Random libraries, with the bytes that matter to the reader made common,
  // through the loader, the index and the record; the sanitizer build
  // catches any read outside the image.
  std::mt19937 rng(12345);
  const uint8_t common[] = {'\r', '\n', 0x1A, '/', '#', '*', ' ', '\t', '0', '5', 0x81, 0x40};
  // The sizes lie on and beside the limits: 14 is a record with its CR LF, 128 the line buffer,
  // 1,024 a block, 56,320 the start of the last block and 57,344 the image.
  const size_t sizes[] = {0, 1, 2, 13, 14, 127, 128, 129, 1023, 1024, 1025, 56320, 56321, 57343, 57344, 57345, 70000};
  std::vector<uint8_t> buf;
  for (int round = 0; round < 3; ++round) {
    for (size_t size : sizes) {
      buf.resize(size);
      // About two bytes in three come from the common set; the fixed seed makes a failing round
      // repeatable.
      for (auto& b : buf) b = (rng() % 3) ? common[rng() % sizeof common] : static_cast<uint8_t>(rng());
      auto p = NewProgram();
      LoadLibraryBytes(*p, buf.data(), buf.size());
      IndexLibrary(*p);
      ApplyResumeRecord(*p);
      EXPECT_LE(p->lib.dataEnd, static_cast<uint32_t>(kImageSize));
      EXPECT_LE(p->lib.loadedEnd, p->lib.dataEnd);
      // Line numbers start at 1 and the table is cleared before indexing, so a line of 0 marks the
      // first unused entry.
      for (int i = 0; i < kItems && p->lib.items[i].line; ++i) EXPECT_LT(p->lib.items[i].pos, p->lib.dataEnd);
      EXPECT_GE(p->sel.currentPage, 0);
      EXPECT_LE(p->sel.currentPage, 9);
      EXPECT_GE(p->settings.titleWidth, 0);
      for (int e = 0; e < 12; ++e) {
        const auto& pos = p->settings.pos[e];
        if (pos.present) {
          EXPECT_LE(pos.linePos + pos.length, p->lib.dataEnd);
        }
      }
    }
  }
}

}  // namespace
}  // namespace qk

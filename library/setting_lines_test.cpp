/*
 * Loads small in-memory libraries into a fresh program and checks what their '#' lines leave in
 * its settings: attribute bytes, palette entries, layout values and recorded line positions. The
 * libraries share a 12-character first line, so with its CR LF the first setting line starts at
 * offset 14. Several put digits on the line after the one under test, where a read past the line
 * end would pick them up. The re-read test edits the loaded image through the recorded offsets,
 * and the last test checks the digit arithmetic by itself.
 */
#include "library/setting_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/bytes.h"
#include "tests/support/program_fixture.h"

namespace qk {
namespace {

using test::LibText;
using test::Load;
using test::NewProgram;

// The levels come in the order green, red, blue, as a colour field writes them: "123" is green 1,
// red 2, blue 3.
bool SameColour(PaletteEntry a, int g, int r, int b) { return a.g == g && a.r == r && a.b == b; }

TEST(SettingLines, DefaultsWithoutSettingLines) {
  auto p = NewProgram();
  Load(*p, LibText({"010100000000", "/001    A"}));
  const Settings& s = p->settings;
  // An attribute is the colour number times 32, plus 1, plus 8 for underline, 4 for reverse and 2
  // for the B mark. Here that makes 192 + 1 + 8 + 4 = 205.
  EXPECT_EQ(s.attr[6], 6 * 32 + 1 + 8 + 4);  // yellow, underlined, reversed
  EXPECT_EQ(s.attr[0], 5 * 32 + 1 + 4);
  EXPECT_EQ(s.attr[7], 7 * 32 + 1 + 8);
  EXPECT_TRUE(SameColour(s.palette[0], 0, 0, 0));
  EXPECT_TRUE(SameColour(s.palette[9], 0, 15, 0));  // pure red
  EXPECT_TRUE(SameColour(s.palette[2], 12, 0, 12));
  EXPECT_TRUE(SameColour(s.palette[15], 13, 0, 13));
  EXPECT_EQ(s.colourMode, 1);
  EXPECT_EQ(s.clockRow, 99);
  EXPECT_EQ(s.titleColumn, 10);
  EXPECT_EQ(s.titleWidth, 69);
  EXPECT_EQ(s.idleLimit, 0);
  EXPECT_EQ(s.echoLine, 1);
  EXPECT_EQ(s.clearLine, 1);
  EXPECT_EQ(s.mouseUse, 1);
  EXPECT_EQ(s.dateCol, 57);
  EXPECT_EQ(s.timeCol, 71);
  EXPECT_EQ(s.dateRow, 1);
  EXPECT_EQ(s.timeRow, 1);
  for (const auto& pos : s.pos) EXPECT_FALSE(pos.present);
}

TEST(SettingLines, ElementLines) {
  struct Case {
    const char* line;
    int element;
    int attr;
    int attrOffset;
    std::vector<int> colourOffsets;
    // Entries the line leaves alone can be listed too, with their default levels, to show that a
    // missing or partial field changes nothing.
    std::vector<std::array<int, 4>> palette;  // entry, g, r, b
  };
  // In the last row "@" gives 0x40 - 0x30 = 16, "a" gives 0x61 - 55 = 42 and ":" gives 0x3A - 0x30
  // = 10. Their low four bits are 0, 10 and 10.
  const Case cases[] = {
      {"#05 3URB 123 4A5", 5, 3 * 32 + 1 + 14, 4, {9, 13}, {{7, 1, 2, 3}, {8, 4, 10, 5}}},
      {"#04\t\t5___888BBB", 4, 5 * 32 + 1, 5, {9, 12}, {{5, 8, 8, 8}, {6, 11, 11, 11}}},
      {"#029___", 2, 2 * 32 + 1, 3, {}, {}},  // a colour digit 9 gives red
      {"#06 0uRb 0F0 trailing text", 6, 1 + 4, 4, {9}, {{9, 0, 15, 0}}},
      {"#10 7___ 123", 10, 7 * 32 + 1, 4, {9}, {{14, 1, 2, 3}, {15, 13, 0, 13}}},  // second colour missing
      {"#01 4___ 12", 1, 4 * 32 + 1, 4, {}, {{3, 6, 0, 6}}},                       // a partial colour field
      // "@" is not above 0x40 and counts from "0"; bytes above it count from
      // "A" - 10; four bits of each level reach the palette.
      {"#06 6UR_ @a:", 6, 6 * 32 + 1 + 12, 4, {9}, {{9, 0, 10, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto p = NewProgram();
    // The line of digits after the case is bait: were the search for colour fields to run over the
    // line end, "#10 7___ 123" would find its second colour there and entry 15 would lose its
    // default.
    Load(*p, LibText({"010100000000", c.line, "111 222 333", "/001    A"}));
    const Settings& s = p->settings;
    const SettingPosition& pos = s.pos[c.element];
    ASSERT_TRUE(pos.present);
    EXPECT_EQ(s.attr[c.element], c.attr);
    EXPECT_EQ(pos.linePos, 14);
    EXPECT_EQ(pos.length, std::strlen(c.line));
    EXPECT_EQ(pos.attrOffset, c.attrOffset);
    // The count has to match before the loop below, which takes its bound from the expected
    // offsets and would otherwise compare fields that were not recorded.
    ASSERT_EQ(pos.colourFields, c.colourOffsets.size());
    for (size_t i = 0; i < c.colourOffsets.size(); ++i) EXPECT_EQ(pos.colourOffset[i], c.colourOffsets[i]);
    for (const auto& e : c.palette) EXPECT_TRUE(SameColour(s.palette[e[0]], e[1], e[2], e[3])) << "entry " << e[0];
  }
}

TEST(SettingLines, LinesWithoutAnAttributeChangeNothing) {
  for (const char* line : {"#00", "#00   ", "#00 5_", "#5", "#12 1___ 111 222", "#57 12", "#5 1___ 111 222"}) {
    SCOPED_TRACE(line);
    auto p = NewProgram();
    // The next line begins with a complete attribute and two colours, so a parser that looked
    // beyond a short line such as "#00" would change the settings. The second program, loaded
    // without either line, supplies the values to compare with.
    Load(*p, LibText({"010100000000", line, "1URB 111 222", "/001    A"}));
    auto q = NewProgram();
    Load(*q, LibText({"010100000000", "/001    A"}));
    EXPECT_EQ(std::memcmp(p->settings.attr, q->settings.attr, sizeof p->settings.attr), 0);
    EXPECT_EQ(std::memcmp(p->settings.palette, q->settings.palette, sizeof p->settings.palette), 0);
    EXPECT_EQ(p->settings.titleColumn, 10);
    for (const auto& pos : p->settings.pos) EXPECT_FALSE(pos.present);
  }
}

TEST(SettingLines, TheLaterLineForAnElementCounts) {
  auto p = NewProgram();
  Load(*p, LibText({"010100000000", "#05 1___ 111 222", "#05  2U__  333 444", "/001    A"}));
  const Settings& s = p->settings;
  EXPECT_EQ(s.attr[5], 2 * 32 + 1 + 8);
  EXPECT_TRUE(SameColour(s.palette[7], 3, 3, 3));
  EXPECT_TRUE(SameColour(s.palette[8], 4, 4, 4));
  // The first #05 line has 16 characters and its CR LF, 18 bytes in all, so the second starts at
  // 14 + 18 = 32. The recorded position has to move with the values, because a re-read goes by it.
  EXPECT_EQ(s.pos[5].linePos, 14 + 18);
  EXPECT_EQ(s.pos[5].attrOffset, 5);
  EXPECT_EQ(s.pos[5].colourOffset[0], 11);
}

TEST(SettingLines, LayoutLines) {
  struct Case {
    const char* line;
    void (*check)(const Program&);
  };
  // Title column and width add up to 79, so column 12 leaves 67. The idle limit is the value times
  // ten, and it must reach the clock as well as the settings. Digits are not range-checked: ":"
  // counts as 10, so ":0" is 10 * 10 + 0 = 100.
  const Case cases[] = {
      {"#50 00", [](const Program& p) { EXPECT_EQ(p.settings.colourMode, 0); }},
      {"#51 00",
       [](const Program& p) {
         EXPECT_EQ(p.settings.clockRow, 0);
         EXPECT_EQ(p.settings.dateRow, 0);
         EXPECT_EQ(p.settings.timeRow, 0);
         EXPECT_EQ(p.settings.dateCol, 57);
       }},
      {"#51 01",
       [](const Program& p) {
         EXPECT_EQ(p.settings.clockRow, 1);
         EXPECT_EQ(p.settings.dateRow, 1);
       }},
      {"#52 00",
       [](const Program& p) {
         EXPECT_EQ(p.settings.titleColumn, 0);
         EXPECT_EQ(p.settings.titleWidth, 79);
       }},
      {"#52\t12",
       [](const Program& p) {
         EXPECT_EQ(p.settings.titleColumn, 12);
         EXPECT_EQ(p.settings.titleWidth, 67);
       }},
      {"#52 79", [](const Program& p) { EXPECT_EQ(p.settings.titleWidth, 0); }},
      {"#52 85",  // past the row: the title gets no room rather than a negative width
       [](const Program& p) {
         EXPECT_EQ(p.settings.titleColumn, 79);
         EXPECT_EQ(p.settings.titleWidth, 0);
       }},
      {"#53 06",
       [](const Program& p) {
         EXPECT_EQ(p.settings.idleLimit, 60);
         EXPECT_EQ(p.clock.idleLimit, 60);
       }},
      {"#53 99", [](const Program& p) { EXPECT_EQ(p.clock.idleLimit, 990); }},
      {"#53 5", [](const Program& p) { EXPECT_EQ(p.clock.idleLimit, 0); }},  // no value: unchanged
      {"#54 0", [](const Program& p) { EXPECT_EQ(p.settings.echoLine, 1); }},
      {"#5400", [](const Program& p) { EXPECT_EQ(p.settings.echoLine, 0); }},
      {"#55 00", [](const Program& p) { EXPECT_EQ(p.settings.clearLine, 0); }},
      {"#56 00", [](const Program& p) { EXPECT_EQ(p.settings.mouseUse, 0); }},
      {"#56 :0", [](const Program& p) { EXPECT_EQ(p.settings.mouseUse, 100); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto p = NewProgram();
    // The "12" on the next line must not complete a one-digit value such as "#53 5" or "#54 0".
    Load(*p, LibText({"010100000000", c.line, "12", "/001    A"}));
    c.check(*p);
  }
}

TEST(SettingLines, RereadAfterAnEditInTheImage) {
  auto p = NewProgram();
  Load(*p, LibText({"010100000000", "#05 7___ 006 BBB", "#00 5_R_", "707 C0C", "/001    A"}));
  Settings& s = p->settings;
  // This is a copy, taken before the edit, so that the comparison after the re-read can detect a
  // change in the recorded position.
  SettingPosition pos = s.pos[5];
  uint8_t* line = p->lib.image + pos.linePos;
  line[pos.attrOffset] = '4';
  line[pos.attrOffset + 3] = 'B';
  line[pos.colourOffset[1] + 2] = '3';
  // The re-read takes the position just after the '#', hence one more than linePos.
  RereadElementLine(*p, static_cast<uint16_t>(pos.linePos + 1));
  EXPECT_EQ(s.attr[5], 4 * 32 + 1 + 2);
  EXPECT_TRUE(SameColour(s.palette[8], 11, 11, 3));
  EXPECT_EQ(std::memcmp(&s.pos[5], &pos, sizeof pos), 0);  // positions are not re-recorded

  // An element line without colour fields never takes them from the next line.
  const SettingPosition pos0 = s.pos[0];
  ASSERT_TRUE(pos0.present);
  EXPECT_EQ(pos0.colourFields, 0);
  p->lib.image[pos0.linePos + pos0.attrOffset] = '1';
  RereadElementLine(*p, static_cast<uint16_t>(pos0.linePos + 1));
  // Only the colour digit was edited; the R mark still in the line keeps the 4.
  EXPECT_EQ(s.attr[0], 1 * 32 + 1 + 4);
  EXPECT_TRUE(SameColour(s.palette[1], 7, 0, 7));
  EXPECT_TRUE(SameColour(s.palette[2], 12, 0, 12));
}

// Each character counts from '0' without a digit check, and the result wraps to eight bits: '5'
// and a space give 50 - 16 = 34, a space and '0' give -160, which becomes 96.
TEST(SettingLines, TwoDigits) {
  EXPECT_EQ(TwoDigits('0', '0'), 0);
  EXPECT_EQ(TwoDigits('9', '9'), 99);
  EXPECT_EQ(TwoDigits('5', ' '), static_cast<uint8_t>(50 - 16));
  EXPECT_EQ(TwoDigits(' ', '0'), static_cast<uint8_t>(-160));
}

}  // namespace
}  // namespace qk

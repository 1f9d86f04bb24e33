/*
 * These tests write byte strings to a freshly reset Machine through DosPutString or DosPutChar,
 * then read the text plane and the cursor back. Tables drive the escape sequence and colour cases;
 * the other tests cover two-byte characters, scrolling and random bytes. Within a test the cursor,
 * colour, modes and parser state carry over from one write to the next until SetUp makes a new
 * Machine.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "platform/machine.h"

namespace qk {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = std::make_unique<Machine>();
    MachineReset(*m_);
  }
  void Write(const std::string& s) {
    DosPutString(*m_, reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()));
  }
  // The single-byte characters of a row, trailing blanks dropped.
  std::string Row(int row) const {
    std::string s;
    for (int c = 0; c < kCols; ++c) s += static_cast<char>(m_->text.ch[CellIndex(c, row)]);
    // For a blank row the search gives npos, and npos + 1 wraps to 0, so the result is empty.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  uint8_t Attr(int col, int row) const { return m_->text.attr[CellIndex(col, row)]; }
  std::unique_ptr<Machine> m_;
};

TEST_F(ConsoleTest, SequencesLeaveTheirCellsAndCursor) {
  struct Case {
    const char* name;
    std::string in;
    // Counted from 0, while sequences count from 1: ESC[3;5H goes to row 2, column 4, and the X
    // then moves the cursor to column 5.
    int col, row;       // cursor after
    int checkRow;       // a row and what it holds
    const char* text;
  } cases[] = {
      {"plain", "AB\r\nC", 1, 1, 0, "AB"},
      {"lf keeps column", "AB\nC", 3, 1, 1, "  C"},
      {"clear", "XYZ\x1b[2J", 0, 0, 0, ""},
      {"position", "\x1b[3;5HX", 5, 2, 2, "    X"},
      {"home", "abc\x1b[HX", 1, 0, 0, "Xbc"},
      {"home without parameters but f", "abc\x1b[1;2fX", 2, 0, 0, "aXc"},
      {"clear to end", "abc\r\ndef\x1b[1;2H\x1b[0J", 1, 0, 1, ""},
      {"clear to end keeps the start", "abc\x1b[1;2H\x1b[J", 1, 0, 0, "a"},
      {"clamped position", "\x1b[99;99H", 79, 23, 0, ""},
      {"zero is one", "\x1b[0;0HQ", 1, 0, 0, "Q"},
      {"backspace", "AB\bC", 2, 0, 0, "AC"},
      {"backspace at column 0", "\bA", 1, 0, 0, "A"},
      {"tab", "A\tB", 9, 0, 0, "A       B"},
      {"tab at the end wraps", "\x1b[1;79H\tX", 1, 1, 1, "X"},
      {"bell writes nothing", "\x07" "A", 1, 0, 0, "A"},
      {"last column wraps", "\x1b[1;80HAB", 1, 1, 1, "B"},
      {"unknown escape dropped whole", "\x1bXA", 1, 0, 0, "A"},
      {"unknown final dropped", "\x1b[5zA", 1, 0, 0, "A"},
      {"too many parameters", "\x1b[1;2;3;4;5;6HA", 1, 0, 0, "A"},
      {"private marker of another kind", "\x1b[?25lA", 1, 0, 0, "A"},
      {"marker in the middle", "\x1b[1>5hA", 1, 0, 0, "A"},
      {"intermediate byte", "\x1b[1 qA", 1, 0, 0, "A"},
      {"control code breaks off", "\x1b[3\rA", 1, 0, 0, "A"},
      {"escape restarts", "\x1b[3\x1b[2;2HA", 2, 1, 1, " A"},
      {"huge number", "\x1b[123456789012345678;3HA", 3, 23, 23, "  A"},
      {"escape at the very end", "AB\x1b", 2, 0, 0, "AB"},
      {"other control codes show nothing", "A\x01\x1a" "B", 2, 0, 0, "AB"},
  };
  for (const auto& c : cases) {
    // Each case needs its own machine: a sequence left open, as in "escape at the very end", would
    // otherwise reach into the next case.
    SetUp();
    Write(c.in);
    Write("");  // nothing pending is flushed by an empty write
    EXPECT_EQ(m_->con.col, c.col) << c.name;
    EXPECT_EQ(m_->con.row, c.row) << c.name;
    EXPECT_EQ(Row(c.checkRow), c.text) << c.name;
  }
}

TEST_F(ConsoleTest, ColoursAndModes) {
  // The colour sits in the top three bits and bit 0 stays set, so 33 gives 0xC1, the bits of 31
  // (0x41) and 32 (0x81) together.
  struct Case { const char* seq; uint8_t attr; } cases[] = {
      {"\x1b[30m", 0x01}, {"\x1b[31m", 0x41}, {"\x1b[32m", 0x81}, {"\x1b[33m", 0xC1},
      {"\x1b[34m", 0x21}, {"\x1b[35m", 0x61}, {"\x1b[36m", 0xA1}, {"\x1b[37m", 0xE1},
      {"\x1b[31m\x1b[0m", 0xE1}, {"\x1b[31m\x1b[m", 0xE1}, {"\x1b[0;32m", 0x81},
      {"\x1b[31m\x1b[38m", 0x41},  // an unknown code keeps the colour
  };
  for (const auto& c : cases) {
    SetUp();
    Write(std::string(c.seq) + "X");
    EXPECT_EQ(Attr(0, 0), c.attr) << c.seq + 1;
  }
  // The clear uses the current colour.
  Write("\x1b[34m\x1b[2J");
  EXPECT_EQ(Attr(40, 10), 0x21);
  EXPECT_EQ(m_->text.ch[CellIndex(40, 10)], 0x20);

  Write("\x1b[>5h");
  EXPECT_FALSE(m_->con.cursorShown);
  Write("\x1b[>5l");
  EXPECT_TRUE(m_->con.cursorShown);
  EXPECT_TRUE(m_->con.fkeyRowShown);
  Write("\x1b[>1h");
  EXPECT_FALSE(m_->con.fkeyRowShown);
  Write("\x1b[25;1HZ");
  EXPECT_EQ(Row(24), "Z");
  Write("\x1b[>1l");  // row 24 goes back to the function keys, blank
  EXPECT_TRUE(m_->con.fkeyRowShown);
  EXPECT_EQ(Row(24), "");
  // The cursor stood on row 24, which the console no longer writes, so it moves up.
  EXPECT_EQ(m_->con.row, 23);
}

TEST_F(ConsoleTest, TwoByteCharactersAsJisHalves) {
  // The literal is split because \xA0B would be read as one hex escape.
  Write("A\x82\xA0" "B");
  // Shift-JIS 82A0h is JIS 2422h. The low byte holds 24h - 20h = 04h and the high byte 22h; the
  // right half adds 80h to the low byte, giving 0x2284.
  EXPECT_EQ(m_->text.ch[1], 0x2204);
  EXPECT_EQ(m_->text.ch[2], 0x2284);
  EXPECT_EQ(m_->text.ch[3], 'B');
  // A pair that would start in column 79 moves to the next line first.
  Write("\x1b[1;80H\x88\x9F");
  EXPECT_EQ(m_->text.ch[79], 0x20);
  EXPECT_EQ(DecodeCell(m_->text.ch[CellIndex(0, 1)]).sjis, 0x889F);
  EXPECT_EQ(m_->con.col, 2);
  EXPECT_EQ(m_->con.row, 1);
  // A lead byte without a trail is dropped; the byte after it stands alone.
  Write("\x82\r");
  EXPECT_EQ(m_->con.col, 0);
  Write("\x82\x1b[31mQ");
  // Q in column 0 shows that the dropped lead byte took no cell, and the colour below shows that
  // the escape after it still worked.
  EXPECT_EQ(m_->text.ch[CellIndex(0, 1)], 'Q');
  EXPECT_EQ(Attr(0, 1), 0x41);
}

TEST_F(ConsoleTest, LineFeedOnTheLastRowScrolls) {
  // Appended, not "literal" + std::to_string(...): GCC 12 at -O2 warns
  // falsely there (-Wrestrict in char_traits.h, GCC bug 105651).
  for (int i = 0; i < 25; ++i) Write(std::string("L").append(std::to_string(i)).append("\r\n"));
  // Rows 0..23 while the function-key row is shown; row 24 is never written.
  EXPECT_EQ(Row(0), "L2");
  // L0 to L23 fill the 24 rows. The line feeds after L23 and L24 each scroll once, so L2 ends on
  // top and L24 on row 22, above a blank row.
  EXPECT_EQ(Row(22), "L24");
  EXPECT_EQ(Row(23), "");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(m_->con.row, 23);
  Write("\x1b[>1h\x1b[2J");
  for (int i = 0; i < 26; ++i) Write(std::string("M").append(std::to_string(i)).append("\r\n"));
  EXPECT_EQ(Row(0), "M2");
  // With 25 rows in use, the line feeds after M24 and M25 scroll, so M25 ends one row above the
  // last.
  EXPECT_EQ(Row(23), "M25");
  EXPECT_EQ(Row(24), "");
  // Writing the very last cell scrolls at once.
  Write("\x1b[25;80HE");
  EXPECT_EQ(m_->con.row, 24);
  EXPECT_EQ(m_->con.col, 0);
  EXPECT_EQ(Row(23).back(), 'E');
}

TEST_F(ConsoleTest, AnyBytesAtAllAreSafe) {
  // The fixed seed makes a failure repeatable. About half the bytes come from the alphabet, so
  // that whole sequences form often enough to move the cursor and switch modes.
  std::mt19937 rng(98);
  std::string alphabet = "\x1b[;>0123456789HJmhlfKsuABCD\r\n\b\t\x07\x82\xA0\x88\x9F Xx?";
  for (int round = 0; round < 20000; ++round) {
    uint8_t b = (rng() & 1) ? static_cast<uint8_t>(alphabet[rng() % alphabet.size()])
                            : static_cast<uint8_t>(rng());
    DosPutChar(*m_, b);
    ASSERT_GE(m_->con.col, 0);
    ASSERT_LT(m_->con.col, kCols);
    ASSERT_GE(m_->con.row, 0);
    ASSERT_LE(m_->con.row, ConsoleLastRow(m_->con));
    if (m_->con.fkeyRowShown) {
      for (int c = 0; c < kCols; ++c) ASSERT_EQ(m_->text.ch[CellIndex(c, 24)], 0x20) << round;
    }
  }
}

}  // namespace
}  // namespace qk

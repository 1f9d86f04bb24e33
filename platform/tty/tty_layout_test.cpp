/*
 * Checks which row is folded away and where the remaining rows and the cursor end up. Each row of
 * the test frame is filled with its own letter, so a single cell tells which text row a terminal
 * row shows.
 */
#include "platform/tty/tty_layout.h"

#include <gtest/gtest.h>

#include "platform/tty/tty_frame.h"

namespace qk {
namespace {

// A frame whose cells name their row ('A' + row) on a black ground.
TtyFrame Frame() {
  static TtyFrame f;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      TermCell& t = f.cell[r * kCols + c];
      t = TermCell{};
      t.glyph[0] = static_cast<uint8_t>('A' + r);
      t.len = 1;
      t.width = 1;
    }
  f.cursorShown = false;
  f.cursorRow = 0;
  return f;
}

// Sets neither len nor width, so it relies on Frame having set both to 1; RowEmpty needs that
// length.
void BlankRow(TtyFrame& f, int r, uint32_t bg = 0) {
  for (int c = 0; c < kCols; ++c) {
    TermCell& t = f.cell[r * kCols + c];
    t.glyph[0] = ' ';
    t.fg = kNoColour;
    t.bg = bg;
  }
}

TEST(TtyLayout, TheMenuLosesRowOneAConsoleScreenItsEmptyBottomRow) {
  TtyFrame f = Frame();
  EXPECT_EQ(FoldedRow(f, 25), -1);
  EXPECT_EQ(FoldedRow(f, 30), -1);
  EXPECT_EQ(FoldedRow(f, 24), 1) << "the bottom row holds something";
  BlankRow(f, 24);
  EXPECT_EQ(FoldedRow(f, 24), 24);
  f.cell[24 * kCols + 40].bg = 5;  // a panel's colour shows
  EXPECT_EQ(FoldedRow(f, 24), 1);
  BlankRow(f, 24);
  f.cursorShown = true;
  f.cursorRow = 24;  // the console's cursor waits down there
  EXPECT_EQ(FoldedRow(f, 24), 1);
}

TEST(TtyLayout, FoldingMovesTheRowsBelowAndTheCursorUp) {
  static TtyFrame shown;
  TtyFrame f = Frame();
  f.cursorShown = true;
  f.cursorRow = 10;
  FoldFrame(f, 1, shown);
  EXPECT_EQ(shown.cell[0].glyph[0], 'A');
  EXPECT_EQ(shown.cell[1 * kCols].glyph[0], 'C');
  // Text row 24 holds 'A' + 24 = 'Y' and moves up to terminal row 23, the last one.
  EXPECT_EQ(shown.cell[23 * kCols + 79].glyph[0], 'Y');
  EXPECT_EQ(shown.cursorRow, 9);
  EXPECT_TRUE(shown.cursorShown);
  EXPECT_EQ(f.cell[1 * kCols].glyph[0], 'B') << "the composed frame stays as it is";
  FoldFrame(f, 24, shown);
  // With the bottom row folded nothing moves, so row 23 keeps its own 'X'.
  EXPECT_EQ(shown.cell[23 * kCols].glyph[0], 'X');
  EXPECT_EQ(shown.cursorRow, 10);
  f.cursorRow = 1;
  FoldFrame(f, 1, shown);
  EXPECT_FALSE(shown.cursorShown) << "a cursor on the folded row is not shown";
  // Covers the row above the fold, the fold itself and the last terminal row.
  for (int row : {0, 1, 5, 22, 23}) {
    EXPECT_EQ(TextRowOfTerminalRow(row, -1), row);
    EXPECT_EQ(TextRowOfTerminalRow(row, 24), row);
    EXPECT_EQ(TextRowOfTerminalRow(row, 1), row == 0 ? 0 : row + 1);
  }
}

}  // namespace
}  // namespace qk

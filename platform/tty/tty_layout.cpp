/*
 * Picks the text row to drop when the terminal has fewer than kRows rows, and copies a frame
 * without that row.
 */
#include "platform/tty/tty_layout.h"

#include <cstring>

#include "platform/tty/tty_frame.h"

namespace qk {

namespace {

constexpr int kBottom = kRows - 1;
constexpr int kMenuInfoRow = 1;

// Nothing shows on the row: the same blank in every cell.
bool RowEmpty(const TtyFrame& f, int row) {
  const TermCell& first = f.cell[row * kCols];
  // The first cell must be a plain space and the others equal to it, so a single cell with another
  // background makes the row count as used.
  if (first.len != 1 || first.glyph[0] != ' ' || (first.flags & kCellUnderline)) return false;
  for (int c = 1; c < kCols; ++c)
    if (!(f.cell[row * kCols + c] == first)) return false;
  return true;
}

}  // namespace

int FoldedRow(const TtyFrame& f, int termRows) {
  if (termRows >= kRows) return -1;
  bool cursorBelow = f.cursorShown && f.cursorRow == kBottom;
  return RowEmpty(f, kBottom) && !cursorBelow ? kBottom : kMenuInfoRow;
}

void FoldFrame(const TtyFrame& from, int folded, TtyFrame& to) {
  // Out of range, -1 included, means no fold: the first copy takes all rows and the cursor stays
  // put.
  if (folded < 0 || folded >= kRows) folded = kRows;
  const size_t row = sizeof(TermCell) * kCols;
  std::memcpy(&to.cell[0], &from.cell[0], row * static_cast<size_t>(folded));
  if (folded < kBottom)
    std::memcpy(&to.cell[folded * kCols], &from.cell[(folded + 1) * kCols],
                row * static_cast<size_t>(kBottom - folded));
  to.cursorCol = from.cursorCol;
  to.cursorShown = from.cursorShown && from.cursorRow != folded;
  to.cursorRow = from.cursorRow > folded ? from.cursorRow - 1 : from.cursorRow;
}

}  // namespace qk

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

void FoldFrame(TtyFrame& f, int folded) {
  if (folded < 0 || folded >= kRows) return;
  std::memmove(&f.cell[folded * kCols], &f.cell[(folded + 1) * kCols],
               sizeof(TermCell) * static_cast<size_t>((kBottom - folded) * kCols));
  if (f.cursorRow == folded) f.cursorShown = false;
  else if (f.cursorRow > folded) --f.cursorRow;
}

}  // namespace qk

// The 25 text rows on a terminal of 24: one row is folded away. The menu
// (and every screen that draws on the bottom row) loses row 1, the room
// left in the library with the date and the time; a console screen, whose
// bottom row is empty, loses that row. Terminal rows and text rows are
// mapped both ways with the same rule, so a click lands on what it shows.
#pragma once

namespace qk {

struct TtyFrame;

inline constexpr int kMinTermRows = 24;  // below this, only the notice

// The text row to fold away from this frame on a terminal of `termRows`
// rows; -1 when every row fits.
int FoldedRow(const TtyFrame& f, int termRows);
// The cells and cursor of `from` as the terminal shows them: the rows
// below `folded` one up, a cursor on the folded row not shown. Only the
// cells and the cursor of `to` are written.
void FoldFrame(const TtyFrame& from, int folded, TtyFrame& to);
// The text row that a terminal row shows.
inline int TextRowOfTerminalRow(int row, int folded) { return folded >= 0 && row >= folded ? row + 1 : row; }

}  // namespace qk

// The text plane read back as Shift-JIS, the one reader every test uses: a
// two-byte character once for its two cells.
#pragma once
#include <string>

#include "platform/text_plane.h"

namespace qk::test {

// n cells of a row from col: code 0 as `zero`, a right half without its
// left half (at col) as '?'.
inline std::string CellsText(const TextPlane& t, int row, int col = 0, int n = kCols, char zero = '\0') {
  std::string out;
  for (int c = col; c < col + n && c < kCols; ++c) {
    const CellChar cc = DecodeCell(t.ch[CellIndex(c, row)]);
    if (!cc.twoByte) {
      const char b = static_cast<char>(cc.sjis & 0xFF);
      out += b == 0 ? zero : b;
    } else if (!cc.rightHalf) {
      out += static_cast<char>(cc.sjis >> 8);
      out += static_cast<char>(cc.sjis & 0xFF);
    } else if (c == col) {
      out += '?';
    }
  }
  return out;
}

// One row with code 0 as a blank and the trailing blanks dropped.
inline std::string RowText(const TextPlane& t, int row) {
  std::string out = CellsText(t, row, 0, kCols, ' ');
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The 25 rows, code 0 as a blank, "\n" after each.
inline std::string ScreenText(const TextPlane& t) {
  std::string s;
  for (int row = 0; row < kRows; ++row) s += CellsText(t, row, 0, kCols, ' ') + '\n';
  return s;
}

}  // namespace qk::test

#include "platform/text_plane.h"

#include "platform/sjis.h"

namespace qk {

uint16_t JisLeftHalf(uint8_t s1, uint8_t s2) {
  JisPair j = SjisToJis(s1, s2);
  return static_cast<uint16_t>((j.j2 << 8) | static_cast<uint8_t>(j.j1 - 0x20));
}

CellChar DecodeCell(uint16_t word) {
  uint8_t hi = static_cast<uint8_t>(word >> 8);
  uint8_t lo = static_cast<uint8_t>(word);
  if (hi == 0) return {false, false, lo};
  bool right = (lo & 0x80) != 0;
  uint8_t j1 = static_cast<uint8_t>((lo & 0x7F) + 0x20);
  return {true, right, JisToSjis(j1, hi)};
}

void ClearText(TextPlane& t, uint16_t ch, uint8_t attr) {
  for (int i = 0; i < kCells; ++i) {
    t.ch[i] = ch;
    t.attr[i] = attr;
  }
  ++t.generation;
}

void PutText(TextPlane& t, int col, int row, const uint8_t* s, int len, int n) {
  if (s == nullptr || len <= 0 || n <= 0) return;
  // Linear cells: a write runs on into the next row. Cells before the plane
  // are skipped, the write ends at the plane's last cell.
  long at = static_cast<long>(row) * kCols + col;
  int used = 0;
  int i = 0;
  bool changed = false;
  while (i < len && used < n && at < kCells) {
    uint8_t b = s[i];
    if (IsTextLead(b)) {
      // Both halves must fit in what is left of n, and the pair must be whole.
      // A pair is never split at the plane's end either.
      if (i + 1 >= len || n - used < 2 || at + 1 >= kCells) break;
      uint16_t left = JisLeftHalf(b, s[i + 1]);
      if (at >= 0) { t.ch[at] = left; changed = true; }
      if (at + 1 >= 0) { t.ch[at + 1] = JisRightHalf(left); changed = true; }
      at += 2;
      used += 2;
      i += 2;
    } else {
      if (at >= 0) { t.ch[at] = b; changed = true; }
      ++at;
      ++used;
      ++i;
    }
  }
  if (changed) ++t.generation;
}

void FillAttr(TextPlane& t, int col, int row, uint8_t attr, int n) {
  long at = static_cast<long>(row) * kCols + col;
  bool changed = false;
  for (int k = 0; k < n && at < kCells; ++k, ++at) {
    if (at < 0) continue;
    t.attr[at] = attr;
    changed = true;
  }
  if (changed) ++t.generation;
}

void PutCell(TextPlane& t, int col, int row, uint16_t ch) {
  if (col < 0 || col >= kCols || row < 0 || row >= kRows) return;
  t.ch[CellIndex(col, row)] = ch;
  ++t.generation;
}

void PutAttr(TextPlane& t, int col, int row, uint8_t attr) {
  if (col < 0 || col >= kCols || row < 0 || row >= kRows) return;
  t.attr[CellIndex(col, row)] = attr;
  ++t.generation;
}

}  // namespace qk

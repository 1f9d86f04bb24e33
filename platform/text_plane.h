// The 80 x 25 text VRAM: a 16-bit character word and an attribute byte per
// cell. Two-byte characters occupy two cells as JIS halves.
#pragma once
#include <cstdint>

namespace qk {

inline constexpr int kCols = 80;
inline constexpr int kRows = 25;
inline constexpr int kCells = kCols * kRows;

// Attribute bits of the PC-98 text attribute byte.
inline constexpr uint8_t kAttrShown = 0x01;
inline constexpr uint8_t kAttrBlink = 0x02;
inline constexpr uint8_t kAttrReverse = 0x04;
inline constexpr uint8_t kAttrUnderline = 0x08;
inline constexpr uint8_t kAttrWhite = 0xE1;  // the console's default

struct TextPlane {
  uint16_t ch[kCells];
  uint8_t attr[kCells];
  uint32_t generation;  // bumped on every change, so a backend can skip unchanged frames
};

// A host-only cell word: the ASCII glyph of its low byte. The PC-98 font
// draws 5Ch as a yen sign and 7Eh as an overline; a command's output in the
// window means a backslash and a tilde by them. No JIS half has a high
// byte of 01h, so the word is never a character of the PC-98's.
inline constexpr uint16_t kAsciiGlyphCell = 0x0100;

// A lead byte of a two-byte character as the text plane takes it.
constexpr bool IsTextLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }

// Cell words of a Shift-JIS pair: left half, right half.
uint16_t JisLeftHalf(uint8_t s1, uint8_t s2);
inline uint16_t JisRightHalf(uint16_t left) { return static_cast<uint16_t>(left | 0x80); }
// Cell word back to Shift-JIS: single-byte code when the high byte is 0;
// for a half, the pair and whether it is the right half.
struct CellChar {
  bool twoByte;
  bool rightHalf;
  uint16_t sjis;  // single byte in the low byte when !twoByte
};
CellChar DecodeCell(uint16_t word);

void ClearText(TextPlane& t, uint16_t ch, uint8_t attr);
// Writes the bytes of s into n cells from (col, row), running on into the
// next row; a two-byte character is written only if both of its cells fit
// in what is left of n. Writes are clipped to the plane.
void PutText(TextPlane& t, int col, int row, const uint8_t* s, int len, int n);
// One attribute into n cells from (col, row), running on into the next row.
void FillAttr(TextPlane& t, int col, int row, uint8_t attr, int n);
// One character word into a cell (only the character; the attribute stays).
void PutCell(TextPlane& t, int col, int row, uint16_t ch);
void PutAttr(TextPlane& t, int col, int row, uint8_t attr);
inline int CellIndex(int col, int row) { return row * kCols + col; }

}  // namespace qk

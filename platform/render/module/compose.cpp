// The screen as the PC-98 shows it: the displayed graphics page through the
// palette, then every text cell over it. A glyph's "on" dots take the
// cell's text colour and its "off" dots let the graphics show through.
#include "platform/render/module/compose.h"

#include <cstring>

#include "platform/render/module/fonts.h"

namespace qk::render {

namespace {

constexpr int kCellW = 8;
constexpr int kCellH = 16;

struct Rgb {
  uint8_t r, g, b;
};

// Levels 0..15 spread evenly over 0..255.
uint8_t Level(uint8_t level) { return static_cast<uint8_t>((level & 15) * 17); }

void DrawGraphics(const ScreenView& v, uint8_t* rgb) {
  // In 8-colour mode the fourth plane is not displayed: numbers 8..15 show
  // as entries 0..7, the only ones that mode loads.
  const uint8_t planes = v.analog16 ? 15 : 7;
  // Each pixel is stored as four bytes, the fourth overwritten by the next
  // pixel, which is much faster than three single-byte stores; the last
  // pixel goes alone so nothing lands past the buffer.
  uint32_t lut[16];
  for (int i = 0; i < 16; ++i) {
    const PaletteEntry& e = v.palette[i & planes];
    const uint8_t bytes[4] = {Level(e.r), Level(e.g), Level(e.b), 0};
    std::memcpy(&lut[i], bytes, 4);
  }
  const uint8_t* src = v.pixels;
  const uint8_t* last = src + kGfxRowBytes * kGfxHeight - 1;
  for (; src != last; ++src, rgb += 6) {
    std::memcpy(rgb, &lut[*src & 15], 4);
    std::memcpy(rgb + 3, &lut[*src >> 4], 4);
  }
  std::memcpy(rgb, &lut[*src & 15], 4);
  std::memcpy(rgb + 3, &lut[*src >> 4], 3);
}

// The 16 rows of dots a cell shows, bit 7 leftmost: the glyph or its half.
void CellGlyph(uint16_t word, uint8_t rows[kCellH]) {
  const uint8_t lo = static_cast<uint8_t>(word & 0xFF);
  const uint8_t hi = static_cast<uint8_t>(word >> 8);
  if (hi == 0) {
    std::memcpy(rows, SingleByteGlyph(lo), kCellH);
    return;
  }
  if (word >> 8 == kAsciiGlyphCell >> 8 && lo > 0x20 && lo < 0x7F) {
    std::memcpy(rows, AsciiGlyph(lo), kCellH);
    return;
  }
  // A JIS half: (j1 - 20h, j2), with bit 7 of the low byte set in the
  // right half.
  const bool right = (lo & 0x80) != 0;
  const uint16_t* g = DoubleByteGlyph(static_cast<uint8_t>((lo & 0x7F) + 0x20), hi);
  for (int r = 0; r < kCellH; ++r) {
    rows[r] = g == nullptr ? 0 : static_cast<uint8_t>(right ? g[r] & 0xFF : g[r] >> 8);
  }
}

void PaintMask(uint8_t* rgb, int col, int row, const uint8_t mask[kCellH], Rgb c) {
  for (int r = 0; r < kCellH; ++r) {
    if (mask[r] == 0) continue;
    uint8_t* p = rgb + (static_cast<size_t>(row * kCellH + r) * kGfxWidth + col * kCellW) * 3;
    for (int x = 0; x < kCellW; ++x, p += 3) {
      if ((mask[r] >> (7 - x)) & 1) {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
  }
}

void DrawCell(const ScreenView& v, uint8_t* rgb, int col, int row) {
  const int i = CellIndex(col, row);
  const uint8_t a = v.attr[i];
  if ((a & kAttrShown) == 0) return;  // the secret attribute: nothing at all
  uint8_t mask[kCellH];
  if ((a & kAttrBlink) != 0 && !v.blinkOn) {
    std::memset(mask, 0, sizeof mask);
  } else {
    CellGlyph(v.ch[i], mask);
  }
  if ((a & kAttrUnderline) != 0) mask[kCellH - 1] = 0xFF;
  if ((a & kAttrReverse) != 0) {
    for (uint8_t& m : mask) m = static_cast<uint8_t>(~m);
  }
  // Digital text colour: bits 7..5 are G, R, B at full intensity.
  const Rgb c{static_cast<uint8_t>(a & 0x40 ? 255 : 0), static_cast<uint8_t>(a & 0x80 ? 255 : 0),
              static_cast<uint8_t>(a & 0x20 ? 255 : 0)};
  PaintMask(rgb, col, row, mask, c);
}

// The cursor: a white bar over the cell's two bottom dot rows, in the on
// phase only, as a blinking underline cursor.
void DrawCursor(const ScreenView& v, uint8_t* rgb) {
  if (!v.cursorShown || !v.blinkOn) return;
  if (v.cursorCol < 0 || v.cursorCol >= kCols || v.cursorRow < 0 || v.cursorRow >= kRows) return;
  uint8_t mask[kCellH] = {};
  mask[kCellH - 2] = 0xFF;
  mask[kCellH - 1] = 0xFF;
  PaintMask(rgb, v.cursorCol, v.cursorRow, mask, Rgb{255, 255, 255});
}

}  // namespace

void Compose(const ScreenView& v, uint8_t* rgb) {
  DrawGraphics(v, rgb);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) DrawCell(v, rgb, col, row);
  }
  DrawCursor(v, rgb);
}

}  // namespace qk::render

/*
 * Walks the terminal's cells row by row and turns each into a character code, an attribute byte
 * and a painted block of background. FgOf and BgOf let a cell's flags choose default, indexed or
 * RGB colour, Pc98Colour reduces the choice to three bits, and reverse video swaps the two results
 * before either is used. The generation counters go up once a call, after the cells are written,
 * and the cursor is copied last.
 */
#include "batch/term_screen.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/sjis.h"
#include "platform/text_plane.h"

namespace qk {

namespace {

constexpr uint16_t kGeta = 0x81AC;  // 〓
constexpr uint8_t kDefaultFg = 7, kDefaultBg = 0;

uint8_t FgOf(const TermCell& c) {
  if (c.flags & kTermFgDefault) return kDefaultFg;
  return Pc98Colour(c.flags & kTermFgIndexed ? c.fgIndex : -1, c.fg);
}

uint8_t BgOf(const TermCell& c) {
  if (c.flags & kTermBgDefault) return kDefaultBg;
  return Pc98Colour(c.flags & kTermBgIndexed ? c.bgIndex : -1, c.bg);
}

// The colour goes into both halves of a byte, so 5 becomes 0x55. Colour 0 is written too, since it
// must erase an earlier view's background, but it does not mark the page as drawn.
void PaintCell(GraphicsPlane& g, int col, int row, uint8_t colour) {
  const int page = g.displayPage & 1;
  // Eight pixels, two a byte.
  for (int y = 0; y < 16; ++y) std::memset(&g.page[page][row * 16 + y][col * 4], colour * 0x11, 4);
  if (colour != 0) g.drawn[page] = true;
}

}  // namespace

uint8_t Pc98Colour(int ansiIndex, const uint8_t rgb[3]) {
  if (ansiIndex >= 0) {
    // ANSI numbers red 1, green 2, blue 4; the PC-98 blue 1, red 2, green 4.
    const int a = ansiIndex & 7;
    // Bright 8 to 15 fold onto 0 to 7: 9 gives a = 1 and the result 2, red.
    return static_cast<uint8_t>((a & 1 ? 2 : 0) | (a & 2 ? 4 : 0) | (a & 4 ? 1 : 0));
  }
  return static_cast<uint8_t>((rgb[0] >= 128 ? 2 : 0) | (rgb[1] >= 128 ? 4 : 0) | (rgb[2] >= 128 ? 1 : 0));
}

void ShowTermView(const TermView& v, Machine& m) {
  for (int row = 0; row < kTermRows; ++row) {
    for (int col = 0; col < kTermCols; ++col) {
      const TermCell& c = v.cells[row * kTermCols + col];
      // A zero width in column 0 has no left half before it, so that cell is drawn itself.
      if (c.width == 0 && col > 0) continue;  // the right half, written with its left
      uint8_t fg = FgOf(c), bg = BgOf(c);
      if (c.flags & kTermReverse) {
        const uint8_t t = fg;
        fg = bg;
        bg = t;
      }
      uint8_t attr = static_cast<uint8_t>(fg << 5 | kAttrShown);
      if (c.flags & kTermUnderline) attr |= kAttrUnderline;
      if (c.flags & kTermBlink) attr |= kAttrBlink;
      // In the last column a wide character gets one cell, as its second would fall outside the
      // row.
      const bool wide = c.width == 2 && col + 1 < kTermCols;
      const int i = CellIndex(col, row);
      uint16_t code = c.ch < 0x20 ? ' ' : UnicodeToSjis(c.ch);
      if (code == 0) code = kGeta;
      // The output of host programs: \ and ~ are theirs, not the yen sign
      // and overline the PC-98 font has in those places.
      if (c.ch == '\\' || c.ch == '~') code = static_cast<uint16_t>(kAsciiGlyphCell | c.ch);
      if (code > 0xFF && (code & 0xFF00) != kAsciiGlyphCell) {
        const uint16_t left = JisLeftHalf(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code));
        m.text.ch[i] = left;
        if (wide) m.text.ch[i + 1] = JisRightHalf(left);
      } else {
        m.text.ch[i] = code;
        if (wide) m.text.ch[i + 1] = ' ';
      }
      m.text.attr[i] = attr;
      PaintCell(m.gfx, col, row, bg);
      if (wide) {
        m.text.attr[i + 1] = attr;
        PaintCell(m.gfx, col + 1, row, bg);
      }
    }
  }
  ++m.text.generation;
  ++m.gfx.generation;
  m.con.cursorShown = v.cursorShown;
  m.con.col = v.cursorCol;
  m.con.row = v.cursorRow;
}

}  // namespace qk

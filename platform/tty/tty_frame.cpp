#include "platform/tty/tty_frame.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/sjis.h"

namespace qk {

namespace {

// Two-cell characters that every terminal draws two columns wide. Anything
// else (symbols, CJK punctuation, Greek, box drawing) may be drawn in one
// column by a terminal that takes East Asian ambiguous width as narrow, so
// it is painted in a way that cannot shift the row.
bool SurelyWide(uint32_t u) {
  // U+30FB, the katakana middle dot, is left out between the first two ranges and so gets the
  // careful painting.
  return (u >= 0x3041 && u <= 0x30FA) || (u >= 0x30FC && u <= 0x30FF) ||
         (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
         (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF01 && u <= 0xFF60) ||
         (u >= 0xFFE0 && u <= 0xFFE6);
}

TermCell Blank(uint32_t bg, uint8_t flags = 0) {
  TermCell c{};
  c.glyph[0] = ' ';
  c.len = 1;
  c.width = 1;
  c.flags = flags;
  c.fg = kNoColour;
  c.bg = bg;
  return c;
}

// The SGR state a cell asks for besides its colours.
constexpr uint8_t kSgrFlags = kCellUnderline | kCellBlink | kCellReverse;
// Without colours, a bare area this light shows in reverse video, as text
// darker than its background does.
constexpr double kLightArea = 0.4;

struct Rgb {
  uint8_t r, g, b;
};

// Control codes and codes without a mapping become a space, since a raw control code would act on
// the terminal instead of filling a column.
uint32_t SingleByteGlyph(uint8_t code) {
  if (code < 0x20 || code == 0x7F) return ' ';
  uint32_t u = SjisToUnicode(code);
  return u == 0 || u < 0x20 ? ' ' : u;
}

}  // namespace

void ComposeFrame(const Machine& m, ColourDepth depth, TtyFrame& out) {
  const TextPlane& t = m.text;
  const GraphicsPlane& g = m.gfx;
  uint32_t pal[16], dig[8];
  Rgb palRgb[16], digRgb[8];
  double palLum[16] = {}, digLum[8] = {};
  const bool mono = depth == ColourDepth::Mono;
  // With 16 or 8 colours the nearest text colour may be as dark or as light
  // as the nearest background: the text colour is chosen against it.
  const int ansi = depth == ColourDepth::C16 ? 16 : depth == ColourDepth::C8 ? 8 : 0;
  for (int i = 0; i < 16; ++i) {
    const PaletteEntry& e = g.palette[i];
    palRgb[i] = {static_cast<uint8_t>((e.r & 15) * 17), static_cast<uint8_t>((e.g & 15) * 17),
                 static_cast<uint8_t>((e.b & 15) * 17)};
    pal[i] = EncodeColour(depth, palRgb[i].r, palRgb[i].g, palRgb[i].b);
    if (mono) palLum[i] = Luminance(palRgb[i].r, palRgb[i].g, palRgb[i].b);
  }
  for (int i = 0; i < 8; ++i) {  // digital text colours: bit 2 green, bit 1 red, bit 0 blue
    digRgb[i] = {static_cast<uint8_t>((i & 2) ? 255 : 0), static_cast<uint8_t>((i & 4) ? 255 : 0),
                 static_cast<uint8_t>((i & 1) ? 255 : 0)};
    dig[i] = EncodeColour(depth, digRgb[i].r, digRgb[i].g, digRgb[i].b);
    if (mono) digLum[i] = Luminance(digRgb[i].r, digRgb[i].g, digRgb[i].b);
  }
  bool same = out.sourcesValid && out.depth == depth && out.analog16 == g.analog16 &&
              std::memcmp(out.palette, g.palette, sizeof out.palette) == 0;
  out.sourcesValid = true;
  out.depth = depth;
  out.analog16 = g.analog16;
  std::memcpy(out.palette, g.palette, sizeof out.palette);
  for (int r = 0; r < kRows; ++r) {
    // The panel's colour is the one at the cell's centre, clear of the
    // one-pixel bevels along its edges.
    const int at = r * kCols;
    uint8_t under[kCols];
    for (int c = 0; c < kCols; ++c) {
      int gi = PixelAt(g, g.displayPage, 8 * c + 4, 16 * r + 8);
      under[c] = static_cast<uint8_t>(g.analog16 ? gi : gi & 7);
    }
    if (same && std::memcmp(out.under + at, under, kCols) == 0 &&
        std::memcmp(out.ch + at, t.ch + at, kCols * sizeof t.ch[0]) == 0 &&
        std::memcmp(out.attr + at, t.attr + at, kCols) == 0)
      continue;
    std::memcpy(out.under + at, under, kCols);
    std::memcpy(out.ch + at, t.ch + at, kCols * sizeof t.ch[0]);
    std::memcpy(out.attr + at, t.attr + at, kCols);
    for (int c = 0; c < kCols; ++c) {
      int i = r * kCols + c;
      uint8_t attr = t.attr[i];
      uint32_t gcol = pal[under[c]];
      const int text = (attr >> 5) & 7;
      uint32_t tcol = dig[text];
      if (!(attr & kAttrShown)) {
        out.cell[i] = Blank(gcol, mono && palLum[under[c]] > kLightArea ? kCellReverse : 0);
        continue;
      }
      uint32_t u = ' ';
      bool wide = false;
      CellChar cc = DecodeCell(t.ch[i]);
      if (cc.twoByte) {
        if (!cc.rightHalf && c + 1 < kCols) {
          CellChar next = DecodeCell(t.ch[i + 1]);
          if (next.twoByte && next.rightHalf && next.sjis == cc.sjis) {
            uint32_t w = SjisToUnicode(cc.sjis);
            if (w >= 0x80) { u = w; wide = true; }
          }
        }
      } else {
        u = SingleByteGlyph(static_cast<uint8_t>(cc.sjis & 0xFF));
      }
      bool reverse = (attr & kAttrReverse) != 0;
      TermCell cell{};
      char bytes[4];
      cell.len = static_cast<uint8_t>(EncodeUtf8(u, bytes));
      std::memcpy(cell.glyph, bytes, cell.len);
      cell.width = wide ? 2 : 1;
      cell.flags = static_cast<uint8_t>(((attr & kAttrUnderline) ? kCellUnderline : 0) |
                                        ((attr & kAttrBlink) ? kCellBlink : 0) |
                                        (wide && !SurelyWide(u) ? kCellAmbiguous : 0));
      // Reverse video fills the cell with the text colour; the glyph's dots
      // let the graphics show through.
      cell.fg = reverse ? gcol : tcol;
      cell.bg = reverse ? tcol : gcol;
      if (ansi) {
        const Rgb& want = reverse ? palRgb[under[c]] : digRgb[text];
        cell.fg = ReadableAnsi(static_cast<uint8_t>(cell.bg), want.r, want.g, want.b, ansi);
      }
      // Without colours: text darker than its background in reverse video.
      if (mono && (reverse ? digLum[text] > palLum[under[c]] : palLum[under[c]] > digLum[text]))
        cell.flags |= kCellReverse;
      if (u == ' ' && !(cell.flags & kCellUnderline)) {
        cell.fg = kNoColour;
        cell.flags = mono && (reverse ? digLum[text] : palLum[under[c]]) > kLightArea ? kCellReverse : 0;
      }
      out.cell[i] = cell;
      if (wide) {
        TermCell right = cell;
        right.len = 0;
        right.width = 0;
        std::memset(right.glyph, 0, sizeof right.glyph);
        out.cell[++i] = right;
        ++c;
      }
    }
  }
  out.cursorShown = m.con.cursorShown;
  out.cursorCol = m.con.col < 0 ? 0 : m.con.col >= kCols ? kCols - 1 : m.con.col;
  out.cursorRow = m.con.row < 0 ? 0 : m.con.row >= kRows ? kRows - 1 : m.con.row;
}

// Appends a piece whole or not at all. A piece larger than the capacity, or one that does not fit
// when no flush is set, is dropped and raises overflow, which nothing here clears.
void OutPut(OutBuf& o, const char* s, size_t n) {
  if (o.len + n > o.cap) {
    if (o.flush && n <= o.cap) {
      o.flush(o.ctx, o.data, o.len);
      o.len = 0;
    } else {
      o.overflow = true;
      return;
    }
  }
  std::memcpy(o.data + o.len, s, n);
  o.len += n;
}

void OutStr(OutBuf& o, const char* s) { OutPut(o, s, std::strlen(s)); }

void OutNum(OutBuf& o, unsigned v) {
  char tmp[12];
  int n = 0;
  // Digits come out lowest first and are reversed below; the do-while makes zero print as "0".
  do { tmp[n++] = static_cast<char>('0' + v % 10); v /= 10; } while (v);
  char fwd[12];
  for (int i = 0; i < n; ++i) fwd[i] = tmp[n - 1 - i];
  OutPut(o, fwd, static_cast<size_t>(n));
}

void TtyScreenInvalidate(TtyScreen& s) { s.valid = false; }

namespace {

struct Enc {
  TtyScreen& s;
  ColourDepth depth;
  OutBuf& out;
};

void Colour(Enc& e, bool fg, uint32_t v, bool& first) {
  if (!first) OutPut(e.out, ";", 1);
  first = false;
  switch (e.depth) {
    case ColourDepth::True:
      OutStr(e.out, fg ? "38;2;" : "48;2;");
      OutNum(e.out, (v >> 16) & 255);
      OutPut(e.out, ";", 1);
      OutNum(e.out, (v >> 8) & 255);
      OutPut(e.out, ";", 1);
      OutNum(e.out, v & 255);
      break;
    case ColourDepth::C256:
      OutStr(e.out, fg ? "38;5;" : "48;5;");
      OutNum(e.out, v & 255);
      break;
    case ColourDepth::C16:
    case ColourDepth::C8:
      OutNum(e.out, (v < 8 ? (fg ? 30 : 40) : (fg ? 90 : 100) - 8) + v);
      break;
    case ColourDepth::Mono: break;
  }
}

void Sgr(Enc& e, const TermCell& c) {
  TtyScreen& s = e.s;
  uint8_t want = c.flags & kSgrFlags;
  const bool colours = e.depth != ColourDepth::Mono;
  bool setFg = colours && c.fg != kNoColour && (!s.sgrKnown || s.fg != c.fg);
  bool setBg = colours && (!s.sgrKnown || s.bg != c.bg);
  bool setFlags = !s.sgrKnown || s.flags != want;
  if (!setFg && !setBg && !setFlags) return;
  OutPut(e.out, "\x1b[", 2);
  bool first = true;
  if (!s.sgrKnown) {
    OutPut(e.out, "0", 1);
    first = false;
    s.fg = kNoColour;
    if (want & kCellUnderline) OutPut(e.out, ";4", 2);
    if (want & kCellBlink) OutPut(e.out, ";5", 2);
    if (want & kCellReverse) OutPut(e.out, ";7", 2);
  } else if (setFlags) {
    uint8_t diff = s.flags ^ want;
    if (diff & kCellUnderline) { OutStr(e.out, first ? "" : ";"); OutStr(e.out, (want & kCellUnderline) ? "4" : "24"); first = false; }
    if (diff & kCellBlink) { OutStr(e.out, first ? "" : ";"); OutStr(e.out, (want & kCellBlink) ? "5" : "25"); first = false; }
    if (diff & kCellReverse) { OutStr(e.out, first ? "" : ";"); OutStr(e.out, (want & kCellReverse) ? "7" : "27"); first = false; }
  }
  if (setFg) { Colour(e, true, c.fg, first); s.fg = c.fg; }
  if (setBg) { Colour(e, false, c.bg, first); s.bg = c.bg; }
  OutPut(e.out, "m", 1);
  s.flags = want;
  s.sgrKnown = true;
}

// Cells the SGR state already fits can be re-sent more cheaply than a move.
bool Resendable(const TtyScreen& s, const TermCell& c) {
  if (c.width != 1 || (c.flags & kCellAmbiguous)) return false;
  return s.sgrKnown && s.bg == c.bg && (c.fg == kNoColour || c.fg == s.fg) &&
         s.flags == (c.flags & kSgrFlags);
}

void MoveTo(Enc& e, int row, int col) {
  TtyScreen& s = e.s;
  if (s.cursorRow == row && s.cursorCol == col) return;
  // Crosses a short gap by re-sending what the screen already shows there. From column 22 to 24
  // over blanks this costs two spaces, where an explicit column move takes five bytes.
  if (s.cursorRow == row && s.cursorCol >= 0 && s.cursorCol < col && col - s.cursorCol <= 3) {
    bool ok = true;
    for (int c = s.cursorCol; c < col && ok; ++c) ok = Resendable(s, s.cell[row * kCols + c]);
    if (ok) {
      for (int c = s.cursorCol; c < col; ++c) {
        const TermCell& t = s.cell[row * kCols + c];
        OutPut(e.out, reinterpret_cast<const char*>(t.glyph), t.len);
      }
      s.cursorCol = col;
      return;
    }
  }
  OutPut(e.out, "\x1b[", 2);
  if (s.cursorRow == row && s.cursorCol >= 0) {
    OutNum(e.out, static_cast<unsigned>(col + 1));
    OutPut(e.out, "G", 1);
  } else {
    // Terminal positions count from 1 and omitted parameters mean 1, so the top left is ESC[H and
    // row 1, column 0 is ESC[2H.
    if (row > 0 || col > 0) OutNum(e.out, static_cast<unsigned>(row + 1));
    if (col > 0) {
      OutPut(e.out, ";", 1);
      OutNum(e.out, static_cast<unsigned>(col + 1));
    }
    OutPut(e.out, "H", 1);
  }
  s.cursorRow = row;
  s.cursorCol = col;
}

void Column(Enc& e, int col) {
  OutPut(e.out, "\x1b[", 2);
  OutNum(e.out, static_cast<unsigned>(col + 1));
  OutPut(e.out, "G", 1);
}

// After the last column, terminals differ on whether the cursor has wrapped, so it is marked
// unknown and the next move names row and column in full.
void AdvanceTo(TtyScreen& s, int col) { s.cursorCol = col >= kCols ? -1 : col; }

void EmitCell(Enc& e, const TtyFrame& f, int row, int col) {
  TtyScreen& s = e.s;
  int i = row * kCols + col;
  const TermCell& c = f.cell[i];
  // Moving comes before Sgr so that gap cells are judged against the SGR state the previous cell
  // left.
  MoveTo(e, row, col);
  Sgr(e, c);
  if (c.width == 2 && (c.flags & kCellAmbiguous)) {
    // Paint both columns first; then the glyph and an explicit move, so a
    // one-column rendering cannot leave a stale cell or shift the row.
    OutPut(e.out, "  ", 2);
    // MoveTo would do nothing here: the recorded cursor still says col, while the two spaces have
    // moved the real one on.
    Column(e, col);
    OutPut(e.out, reinterpret_cast<const char*>(c.glyph), c.len);
    if (col + 2 < kCols) Column(e, col + 2);
    AdvanceTo(s, col + 2);
  } else {
    OutPut(e.out, reinterpret_cast<const char*>(c.glyph), c.len);
    AdvanceTo(s, col + (c.width == 2 ? 2 : 1));
  }
  s.cell[i] = c;
  if (c.width == 2) s.cell[i + 1] = f.cell[i + 1];
}

}  // namespace

void EncodeFrame(TtyScreen& s, const TtyFrame& f, ColourDepth depth, OutBuf& out, int rows) {
  Enc e{s, depth, out};
  if (!s.valid) {
    OutStr(out, "\x1b[0m\x1b[?25l\x1b[H\x1b[2J");
    for (TermCell& c : s.cell) { c = TermCell{}; c.width = 255; }
    s.valid = true;
    s.sgrKnown = false;
    s.cursorShown = false;
    s.cursorRow = 0;
    s.cursorCol = 0;
  }
  bool hidden = false;
  for (int r = 0; r < rows && r < kRows; ++r) {
    for (int c = 0; c < kCols;) {
      int i = r * kCols + c;
      const TermCell& want = f.cell[i];
      int span = want.width == 2 && c + 1 < kCols ? 2 : 1;
      bool changed = !(want == s.cell[i]) || (span == 2 && !(f.cell[i + 1] == s.cell[i + 1]));
      if (want.width == 0) changed = false;  // drawn with its left half
      if (changed) {
        if (s.cursorShown && !hidden) {
          OutStr(out, "\x1b[?25l");  // no cursor flickering across the drawing
          hidden = true;
        }
        EmitCell(e, f, r, c);
        // A cell that was the right half of a two-cell glyph and is now a
        // glyph of its own is reached next in the loop, as a changed cell.
      }
      c += span;
    }
  }
  if (f.cursorShown) {
    if (hidden || !s.cursorShown || s.cursorRow != f.cursorRow || s.cursorCol != f.cursorCol) {
      MoveTo(e, f.cursorRow, f.cursorCol);
      if (hidden || !s.cursorShown) OutStr(out, "\x1b[?25h");
    }
    s.cursorShown = true;
  } else if (s.cursorShown) {
    OutStr(out, "\x1b[?25l");
    s.cursorShown = false;
  }
}

}  // namespace qk

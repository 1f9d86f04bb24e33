// The text plane over the graphics plane, as terminal cells, and the bytes
// that bring a terminal from what it shows to a new frame. Only cells that
// differ from the copy of the terminal's screen are sent.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/graphics.h"
#include "platform/text_plane.h"
#include "platform/tty/tty_colour.h"

namespace qk {

struct Machine;

inline constexpr uint32_t kNoColour = 0xFFFFFFFFu;  // a blank's foreground: it shows none

inline constexpr uint8_t kCellUnderline = 1;
inline constexpr uint8_t kCellBlink = 2;
inline constexpr uint8_t kCellAmbiguous = 4;  // two-cell glyph some terminals draw in one column
inline constexpr uint8_t kCellReverse = 8;    // without colours: dark on light becomes reverse video

struct TermCell {
  uint8_t glyph[4];  // UTF-8
  uint8_t len;       // 0 for the right half of a two-cell glyph
  uint8_t width;     // 1, 2 (left half), 0 (right half); 255 = unknown
  uint8_t flags;
  uint32_t fg, bg;
  bool operator==(const TermCell&) const = default;
};

struct TtyFrame {
  TermCell cell[kCells];
  bool cursorShown;
  int cursorCol, cursorRow;
  // What the cells were composed from: a row whose sources are unchanged
  // is not composed again (a tick changes a few cells of one row).
  bool sourcesValid;
  ColourDepth depth;
  bool analog16;
  PaletteEntry palette[16];
  uint16_t ch[kCells];
  uint8_t attr[kCells];
  uint8_t under[kCells];  // the graphics colour number under each cell
};

// The frame the model shows now, with colours for the given depth.
void ComposeFrame(const Machine& m, ColourDepth depth, TtyFrame& out);

// Output bytes with a fixed capacity; when full, flush (if set) empties it,
// else the overflow flag is raised and bytes are dropped.
struct OutBuf {
  char* data;
  size_t cap, len;
  bool overflow;
  void (*flush)(void* ctx, const char* data, size_t len);
  void* ctx;
};
void OutPut(OutBuf& o, const char* s, size_t n);
void OutStr(OutBuf& o, const char* s);
void OutNum(OutBuf& o, unsigned v);

// What the terminal shows, as far as this program knows.
struct TtyScreen {
  TermCell cell[kCells];
  bool valid;            // false: unknown, the next frame clears and draws all
  bool cursorShown;
  int cursorCol, cursorRow;   // where the terminal's cursor is; -1 unknown
  uint32_t fg, bg;            // current SGR colours (kNoColour = unknown)
  uint8_t flags;              // current underline / blink
  bool sgrKnown;
};

void TtyScreenInvalidate(TtyScreen& s);
// Appends what brings the terminal from s to f; updates s. Nothing at all
// when they are equal. Only the first `rows` rows reach the terminal.
void EncodeFrame(TtyScreen& s, const TtyFrame& f, ColourDepth depth, OutBuf& out, int rows = kRows);

}  // namespace qk

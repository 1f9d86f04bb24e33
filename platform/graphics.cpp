#include "platform/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/zero_pages.h"

namespace qk {

namespace {

// LIO takes 16-bit signed coordinates; holding them there also keeps the
// line loop short and its arithmetic far from overflow.
int Coord(int v) { return std::clamp(v, -32768, 32767); }

void Put(GraphicsPlane& g, int page, int x, int y, uint8_t colour) {
  uint8_t& b = g.page[page][y][x >> 1];
  b = (x & 1) ? static_cast<uint8_t>((b & 0x0F) | (colour & 0x0F) << 4)
              : static_cast<uint8_t>((b & 0xF0) | (colour & 0x0F));
}

void Plot(GraphicsPlane& g, int x, int y, uint8_t colour) {
  if (x < 0 || x >= kGfxWidth || y < 0 || y >= kGfxHeight) return;
  g.drawn[g.drawPage & 1] = true;
  Put(g, g.drawPage & 1, x, y, colour);
}

void HLine(GraphicsPlane& g, int x1, int x2, int y, uint8_t colour) {
  if (y < 0 || y >= kGfxHeight) return;
  int a = std::max(x1, 0), b = std::min(x2, kGfxWidth - 1);
  if (a > b) return;
  const int page = g.drawPage & 1;
  g.drawn[page] = true;
  // The odd pixel at each end shares its byte; whole pairs between them.
  if (a & 1) Put(g, page, a++, y, colour);
  if (a <= b && !(b & 1)) Put(g, page, b--, y, colour);
  if (a <= b)
    std::memset(&g.page[page][y][a >> 1], (colour & 0x0F) * 0x11, static_cast<size_t>((b - a + 1) >> 1));
}

// A page back to 0: a page never drawn on is already 0 and stays untouched;
// a drawn one is written, as it is about to be drawn again and dropping its
// memory pages would only make the next drawing fault them in anew.
void ClearPage(GraphicsPlane& g, int page) {
  if (!g.drawn[page]) return;
  std::memset(g.page[page], 0, sizeof g.page[page]);
  g.drawn[page] = false;
}

}  // namespace

void SetPixel(GraphicsPlane& g, int page, int x, int y, uint8_t colour) {
  if (x < 0 || x >= kGfxWidth || y < 0 || y >= kGfxHeight) return;
  g.drawn[page & 1] = true;
  Put(g, page & 1, x, y, colour);
  ++g.generation;
}

void UnpackRow(const GraphicsPlane& g, int page, int y, uint8_t out[kGfxWidth]) {
  const uint8_t* row = g.page[page & 1][y];
  for (int i = 0; i < kGfxRowBytes; ++i) {
    out[2 * i] = row[i] & 15;
    out[2 * i + 1] = row[i] >> 4;
  }
}

void ClearPages(GraphicsPlane& g) {
  ZeroByDropping(g.page, sizeof g.page);
  g.drawn[0] = g.drawn[1] = false;
  ++g.generation;
}

void SetDefaultPalette(GraphicsPlane& g) {
  // Colour number bits: 1 blue, 2 red, 4 green. 0..7 are the eight digital
  // colours at full level; 8 is grey and 9..15 their darker versions.
  for (int i = 0; i < 16; ++i) {
    uint8_t level = i < 8 ? 15 : 10;
    int c = i & 7;
    g.palette[i] = {static_cast<uint8_t>(c & 4 ? level : 0), static_cast<uint8_t>(c & 2 ? level : 0),
                    static_cast<uint8_t>(c & 1 ? level : 0)};
  }
  g.palette[8] = {7, 7, 7};
  ++g.generation;
}

void GInit(GraphicsPlane& g) {
  g.lioReady = true;
  g.displayPage = 0;
  g.drawPage = 0;
  ++g.generation;
}

void GScreen(GraphicsPlane& g) {
  // Mode 3 (640 x 400) with page 0 shown and drawn on.
  g.displayPage = 0;
  g.drawPage = 0;
  ++g.generation;
}

void GColor1(GraphicsPlane& g) {
  g.analog16 = true;
  ++g.generation;
}

void GCls(GraphicsPlane& g) {
  ClearPage(g, g.drawPage & 1);
  ++g.generation;
}

void DrawLine(GraphicsPlane& g, int x1, int y1, int x2, int y2, uint8_t colour) {
  x1 = Coord(x1); y1 = Coord(y1); x2 = Coord(x2); y2 = Coord(y2);
  // The panels are made of straight lines, drawn by the thousand at every
  // start: those need no stepping, only their clipped run of pixels.
  if (y1 == y2) {
    HLine(g, std::min(x1, x2), std::max(x1, x2), y1, colour);
    ++g.generation;
    return;
  }
  if (x1 == x2) {
    if (x1 >= 0 && x1 < kGfxWidth)
      for (int y = std::max(std::min(y1, y2), 0); y <= std::min(std::max(y1, y2), kGfxHeight - 1); ++y)
        Plot(g, x1, y, colour);
    ++g.generation;
    return;
  }
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  for (;;) {
    Plot(g, x, y, colour);
    if (x == x2 && y == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
  ++g.generation;
}

void DrawBox(GraphicsPlane& g, int x1, int y1, int x2, int y2, uint8_t outline, uint8_t fill) {
  x1 = Coord(x1); y1 = Coord(y1); x2 = Coord(x2); y2 = Coord(y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int y = std::max(y1, 0); y <= std::min(y2, kGfxHeight - 1); ++y) {
    if (y == y1 || y == y2) {
      HLine(g, x1, x2, y, outline);
    } else {
      HLine(g, x1 + 1, x2 - 1, y, fill);
      Plot(g, x1, y, outline);
      Plot(g, x2, y, outline);
    }
  }
  ++g.generation;
}

void SetDisplayPage(GraphicsPlane& g, int page) {
  g.displayPage = page & 1;
  ++g.generation;
}

void SetDrawPage(GraphicsPlane& g, int page) {
  g.drawPage = page & 1;
  ++g.generation;
}

void SetColourMode(GraphicsPlane& g, bool analog16) {
  g.analog16 = analog16;
  ++g.generation;
}

void SetPaletteEntry(GraphicsPlane& g, int index, PaletteEntry e) {
  if (index < 0 || index > 15) return;
  g.palette[index] = {static_cast<uint8_t>(e.g & 0x0F), static_cast<uint8_t>(e.r & 0x0F),
                      static_cast<uint8_t>(e.b & 0x0F)};
  ++g.generation;
}

}  // namespace qk

// The 640 x 400 graphics planes (pages 0 and 1) of palette numbers, the
// analogue palette and the LIO drawing operations the program uses. A pixel
// takes the four bits its 16 colours need, as on the PC-98's four planes,
// so a page is 125 KB; a page never drawn since the last reset or clear is
// never written (it stays the system's zero page).
#pragma once
#include <cstdint>

namespace qk {

inline constexpr int kGfxWidth = 640;
inline constexpr int kGfxHeight = 400;
inline constexpr int kGfxRowBytes = kGfxWidth / 2;  // two pixels a byte, the left one in the low half

struct PaletteEntry {
  uint8_t g, r, b;  // levels 0..15
};

struct GraphicsPlane {
  uint8_t page[2][kGfxHeight][kGfxRowBytes];
  bool drawn[2];     // the page holds a pixel other than 0 (or may)
  int displayPage;   // port A4h
  int drawPage;      // port A6h
  bool analog16;     // port 6Ah: 1 = 16-colour analogue mode
  PaletteEntry palette[16];
  bool lioReady;     // GINIT done
  uint32_t generation;  // bumped on every change of pixels, pages or palette
};

// The palette number of one pixel of a page.
inline uint8_t PixelAt(const GraphicsPlane& g, int page, int x, int y) {
  uint8_t b = g.page[page & 1][y][x >> 1];
  return static_cast<uint8_t>((x & 1) ? b >> 4 : b & 15);
}
// Sets one pixel of a page (a host or a test placing pixels directly).
void SetPixel(GraphicsPlane& g, int page, int x, int y, uint8_t colour);
// One row of a page as palette numbers, one a byte.
void UnpackRow(const GraphicsPlane& g, int page, int y, uint8_t out[kGfxWidth]);
// Both pages back to 0 without writing them (the power-on state).
void ClearPages(GraphicsPlane& g);

void GInit(GraphicsPlane& g);
void GScreen(GraphicsPlane& g);   // mode 3: 640 x 400
void GColor1(GraphicsPlane& g);   // palette mode 2: 16 colours
void GCls(GraphicsPlane& g);      // clears the drawing page to 0
// LIO GLINE type 0: a solid line, both ends included, clipped to the plane.
void DrawLine(GraphicsPlane& g, int x1, int y1, int x2, int y2, uint8_t colour);
// LIO GLINE type 2: one-pixel outline in `outline`, the inside in `fill`.
void DrawBox(GraphicsPlane& g, int x1, int y1, int x2, int y2, uint8_t outline, uint8_t fill);
void SetDisplayPage(GraphicsPlane& g, int page);
void SetDrawPage(GraphicsPlane& g, int page);
void SetColourMode(GraphicsPlane& g, bool analog16);
void SetPaletteEntry(GraphicsPlane& g, int index, PaletteEntry e);
// The palette the machine powers on with.
void SetDefaultPalette(GraphicsPlane& g);

}  // namespace qk

// The 640 x 400 graphics planes (pages 0 and 1) of palette numbers, the
// analogue palette and the LIO drawing operations the program uses.
#pragma once
#include <cstdint>

namespace qk {

inline constexpr int kGfxWidth = 640;
inline constexpr int kGfxHeight = 400;

struct PaletteEntry {
  uint8_t g, r, b;  // levels 0..15
};

struct GraphicsPlane {
  uint8_t page[2][kGfxHeight][kGfxWidth];
  int displayPage;   // port A4h
  int drawPage;      // port A6h
  bool analog16;     // port 6Ah: 1 = 16-colour analogue mode
  PaletteEntry palette[16];
  bool lioReady;     // GINIT done
  uint32_t generation;  // bumped on every change of pixels, pages or palette
};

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

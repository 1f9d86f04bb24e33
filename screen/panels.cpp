// The graphic panels: the title bar, the item area, the bottom bar with its
// key buttons, and the plain panel behind the contents view.
#include "screen/panels.h"

#include "core/console_out.h"
#include "core/program.h"
#include "platform/sjis.h"
#include "screen/drawing.h"

namespace qk {

namespace {

// Palette numbers of the panels; each names what the colour is for.
constexpr uint8_t kBlack = 0;
constexpr uint8_t kTitleFill = 1, kTitleBevel = 2;
constexpr uint8_t kFieldFill = 3, kFieldEdge = 4;
constexpr uint8_t kItemArea = 7, kBandBevel = 8;
constexpr uint8_t kKeyFill = 10, kKeyBevel = 11;
constexpr uint8_t kBarFill = 12, kBarBevel = 13;

bool FlatStyle(const Program& p) { return p.settings.colourMode == 0; }

uint8_t Colour(int c) { return static_cast<uint8_t>(c & 0x0F); }

void TitleBar(Program& p) { RaisedBox(p, 0, 0, 639, 31, kTitleFill, kTitleBevel); }

}  // namespace

void BeginPanelDrawing(Program& p, int row) {
  bool mouse = p.ptr.mouseInUse != 0;
  BeginDrawing(p.m, mouse);
  if (mouse && row >= 0 && (p.ptr.pointerRow == row || p.ptr.pointerRow == row - 1)) MouseHide(p.m);
}

void EndPanelDrawing(Program& p, int row) {
  bool mouse = p.ptr.mouseInUse != 0;
  EndDrawing(p.m, mouse);
  if (mouse && row >= 0 && (p.ptr.pointerRow == row || p.ptr.pointerRow == row - 1)) MouseShow(p.m);
}

void RaisedBox(Program& p, int x1, int y1, int x2, int y2, int fill, int highlight) {
  GraphicsPlane& g = p.m.gfx;
  uint8_t h = Colour(highlight);
  DrawBox(g, x1, y1, x2, y2, FlatStyle(p) ? h : kBlack, Colour(fill));
  DrawLine(g, x1, y1, x2 - 1, y1, h);
  DrawLine(g, x1, y1, x1, y2 - 1, h);
}

void SunkenField(Program& p, int x1, int y1, int x2, int y2) {
  GraphicsPlane& g = p.m.gfx;
  uint8_t shade = FlatStyle(p) ? kFieldEdge : kBlack;
  DrawBox(g, x1, y1, x2, y2, kFieldEdge, kFieldFill);
  DrawLine(g, x1, y1, x2, y1, shade);
  DrawLine(g, x1, y1, x1, y2, shade);
}

void InitGraphics(Program& p) {
  ConsoleText(p, kClearScreen);
  GInit(p.m.gfx);
  GScreen(p.m.gfx);
  GColor1(p.m.gfx);
}

void LoadPalette(Program& p) {
  int entries = p.settings.colourMode == 1 ? 16 : 8;
  for (int i = 0; i < entries; ++i) SetPaletteEntry(p.m.gfx, i, p.settings.palette[i]);
}

void PrepareGraphics(Program& p) {
  SetColourMode(p.m.gfx, p.settings.colourMode == 1);
  LoadPalette(p);
  SetDrawPage(p.m.gfx, 1);
  DrawPlainPanel(p);
  SetDrawPage(p.m.gfx, 0);
  DrawMainPanel(p);
}

void DrawMainPanel(Program& p) {
  GraphicsPlane& g = p.m.gfx;
  BeginPanelDrawing(p);
  // While the customisation screen is up its texts lie over the item area,
  // so a colour change must not paint over them.
  if (!p.disp.customising) DrawBox(g, 0, 32, 639, 352, kItemArea, kItemArea);
  TitleBar(p);
  SunkenField(p, 290, 1, 634, 15);
  SunkenField(p, 290, 17, 340, 31);
  WaitRetrace(p.m);
  RaisedBox(p, 0, 352, 639, 383, kBarFill, kBarBevel);
  for (const KeyBox& s : kRow22Keys) RaisedBox(p, s.x1, 353, s.x2, 367, kKeyFill, kKeyBevel);
  for (const KeyBox& s : kRow23Keys) RaisedBox(p, s.x1, 369, s.x2, 383, kKeyFill, kKeyBevel);
  EndPanelDrawing(p);
}

void DrawPlainPanel(Program& p) {
  BeginPanelDrawing(p);
  TitleBar(p);
  for (int k = 2; k <= 24; ++k) RaisedBox(p, 0, 16 * k, 639, 16 * k + 15, kItemArea, kBandBevel);
  EndPanelDrawing(p);
}

void ClearBothPages(Program& p) {
  SetDrawPage(p.m.gfx, 1);
  GCls(p.m.gfx);
  SetDrawPage(p.m.gfx, 0);
  GCls(p.m.gfx);
}

}  // namespace qk

// Placeholder definitions; each is replaced by the real one.
#include "platform/graphics.h"
#include "platform/machine.h"

namespace qk {

void GInit(GraphicsPlane&) {}
void GScreen(GraphicsPlane&) {}
void GColor1(GraphicsPlane&) {}
void GCls(GraphicsPlane&) {}
void DrawLine(GraphicsPlane&, int, int, int, int, uint8_t) {}
void DrawBox(GraphicsPlane&, int, int, int, int, uint8_t, uint8_t) {}
void SetDisplayPage(GraphicsPlane&, int) {}
void SetDrawPage(GraphicsPlane&, int) {}
void SetColourMode(GraphicsPlane&, bool) {}
void SetPaletteEntry(GraphicsPlane&, int, PaletteEntry) {}

}  // namespace qk

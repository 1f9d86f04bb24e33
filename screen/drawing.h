// The bracket every panel drawing sits in while a mouse is in use, so the
// pointer is never drawn over by the panels or left as a stale image.
#pragma once

namespace qk {

struct Program;

// rowBelowPointer: the row being drawn (2..21), or -1 for drawings that
// are no row operation. A pointer on that row or the one above it overlaps
// the row's band, so the pointer is hidden once more while it is drawn.
void BeginPanelDrawing(Program& p, int row = -1);
void EndPanelDrawing(Program& p, int row = -1);

}  // namespace qk

// Placeholder definitions; each is replaced by the real one.
#include "platform/text_plane.h"
#include "platform/machine.h"

namespace qk {

uint16_t JisLeftHalf(uint8_t, uint8_t) { return {}; }
CellChar DecodeCell(uint16_t) { return {}; }
void ClearText(TextPlane&, uint16_t, uint8_t) {}
void PutText(TextPlane&, int, int, const uint8_t*, int, int) {}
void FillAttr(TextPlane&, int, int, uint8_t, int) {}
void PutCell(TextPlane&, int, int, uint16_t) {}
void PutAttr(TextPlane&, int, int, uint8_t) {}

}  // namespace qk

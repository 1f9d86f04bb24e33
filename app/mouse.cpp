// Placeholder definitions; each is replaced by the real one.
#include "app/mouse.h"
#include "app/program.h"

namespace qk {

void SetUpMouse(Program&) {}
void ReadPointer(Program&) {}
void HandlePointer(Program&) {}
void WaitRelease(Program&) {}
void ShowPreview(Program&) {}
void RestoreList(Program&) {}
void PointerForRecord(Program&, int*, int*) {}

}  // namespace qk

// Placeholder definitions; each is replaced by the real one.
#include "custom/customise.h"
#include "app/program.h"

namespace qk {

void OpenCustomisation(Program&) {}
void DrawCustomisation(Program&) {}
void PlaceCursor(Program&) {}
void NextElement(Program&) {}
void PreviousElement(Program&) {}
void NextField(Program&) {}
void PreviousField(Program&) {}
void ChangeField(Program&, int, int) {}
void RunCustomisation(Program&) {}

}  // namespace qk

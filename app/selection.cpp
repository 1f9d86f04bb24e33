// Placeholder definitions; each is replaced by the real one.
#include "app/selection.h"
#include "app/program.h"

namespace qk {

void ComputeIndex(Program&) {}
void RowFromIndex(Program&) {}
void MoveDown(Program&) {}
void MoveUp(Program&) {}
void GoToPage(Program&, int) {}
void PreviousPage(Program&) {}
void NextPage(Program&) {}
void EraseMark(Program&) {}
void DrawMark(Program&) {}

}  // namespace qk

// The selected slot and the page shown.
#pragma once

namespace qk {

struct Program;

void ComputeIndex(Program& p);
void RowFromIndex(Program& p);
void MoveDown(Program& p);
void MoveUp(Program& p);
void GoToPage(Program& p, int page);
void PreviousPage(Program& p);
void NextPage(Program& p);
// The selection mark on currentRow, with its bar when markWithBar is set.
void EraseMark(Program& p);
void DrawMark(Program& p);

}  // namespace qk

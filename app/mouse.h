// The mouse on the menu: set-up, reading, buttons, previews, the record.
#pragma once

namespace qk {

struct Program;

void SetUpMouse(Program& p);
void ReadPointer(Program& p);
void HandlePointer(Program& p);
void WaitRelease(Program& p);
void ShowPreview(Program& p);
void RestoreList(Program& p);
void PointerForRecord(Program& p, int* x, int* y);

}  // namespace qk

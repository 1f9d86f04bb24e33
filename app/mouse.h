// The mouse on the menu: set-up, reading, buttons, previews, the record.
#pragma once

#include "core/record.h"

namespace qk {

struct Program;

void SetUpMouse(Program& p);
void ReadPointer(Program& p);
void HandlePointer(Program& p);
void WaitRelease(Program& p);
void ShowPreview(Program& p);
void RestoreList(Program& p);
// Where the pointer stands for the resume record.
RecordPointer PointerForRecord(Program& p);

}  // namespace qk

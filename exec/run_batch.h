// The run batch of an item, the parameter scan and the parameter prompt.
#pragma once
#include <cstdint>

#include "core/record.h"

namespace qk {

struct Program;

// The label of item `index` into p.exec.itemName (empty for an empty slot).
void ItemName(Program& p, int index);
bool FindItemLine(Program& p, const char* name);
// False when the temporary file cannot be created; ErrorExit on a failed
// rename. The resume record is written on the way, with the pointer at `at`.
bool WriteRunBatch(Program& p, RecordPointer at);
void CopyBodyLine(Program& p, uint16_t handle, bool runBatch);
// The prompt and the typed text into p.exec.paramText; returns its length.
int AskParameters(Program& p);

}  // namespace qk

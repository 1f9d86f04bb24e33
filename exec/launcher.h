// The launcher batch and the run-batch variants without item lines.
#pragma once
#include <cstdint>

#include "core/record.h"

namespace qk {

struct Program;

bool WriteLauncher(Program& p, const uint8_t* paramText, int len);
// The end variant; the resume record is written with the pointer at `at`.
bool WriteEndBatch(Program& p, RecordPointer at);
void WriteRestartBatch(Program& p);

}  // namespace qk

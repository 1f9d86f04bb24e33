// The launcher batch and the run-batch variants without item lines.
#pragma once
#include <cstdint>

namespace qk {

struct Program;

bool WriteLauncher(Program& p, const uint8_t* paramText, int len);
bool WriteEndBatch(Program& p);
void WriteRestartBatch(Program& p);

}  // namespace qk

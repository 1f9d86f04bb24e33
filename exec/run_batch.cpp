// Placeholder definitions; each is replaced by the real one.
#include "exec/run_batch.h"
#include "app/program.h"

namespace qk {

void ItemName(Program&, int) {}
bool FindItemLine(Program&, const char*) { return false; }
bool WriteRunBatch(Program&) { return false; }
void CopyBodyLine(Program&, uint16_t, bool) {}
int AskParameters(Program&) { return {}; }

}  // namespace qk

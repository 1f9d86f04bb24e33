// Placeholder definitions; each is replaced by the real one.
#include "exec/launcher.h"
#include "app/program.h"

namespace qk {

bool WriteLauncher(Program&, const uint8_t*, int) { return false; }
bool WriteEndBatch(Program&) { return false; }
void WriteRestartBatch(Program&) {}

}  // namespace qk

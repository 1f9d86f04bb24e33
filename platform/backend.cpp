// Placeholder definitions; each is replaced by the real one.
#include "platform/backend.h"
#include "platform/machine.h"

namespace qk {

int BackendOpen(Machine&) { return {}; }
void BackendClose(Machine&) {}

}  // namespace qk

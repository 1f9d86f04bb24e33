// Placeholder definitions; each is replaced by the real one.
#include "exec/contents.h"
#include "app/program.h"

namespace qk {

int ListItem(Program&, int, bool) { return {}; }
void ShowViewPrompt(Program&, int) {}
bool ExportItem(Program&, int) { return false; }
void WaitKeyOrButton(Program&) {}

}  // namespace qk

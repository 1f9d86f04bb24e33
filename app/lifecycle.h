// Start-up, every end of a pass, the error exit and the shutdown order.
#pragma once
#include "core/console_out.h"
#include "core/ends.h"
#include "core/messages.h"

namespace qk {

struct Program;

[[noreturn]] void StartUp(Program& p);
[[noreturn]] void QuitMenu(Program& p);
// Returns only when the parameter prompt was left empty (back to the menu).
void FinishRun(Program& p);
void RestoreConsole(Program& p);
[[noreturn]] void Shutdown(Program& p);

}  // namespace qk

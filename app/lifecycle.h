// Start-up, every end of a pass, the error exit and the shutdown order.
#pragma once
#include "core/messages.h"

namespace qk {

struct Program;

[[noreturn]] void StartUp(Program& p);
[[noreturn]] void QuitMenu(Program& p);
[[noreturn]] void ErrorExit(Program& p, Message msg);
// Returns only when the parameter prompt was left empty (back to the menu).
void FinishRun(Program& p);
void RestoreConsole(Program& p);
[[noreturn]] void Shutdown(Program& p);
// Console text through DOS 09h.
void ConsoleText(Program& p, const uint8_t* s, int len);
template <size_t N>
void ConsoleText(Program& p, const SjisText<N>& t) { ConsoleText(p, t.bytes, static_cast<int>(t.len)); }
void ConsoleText(Program& p, const char* ascii);

}  // namespace qk

// Start-up, every end of a pass, the error exit and the shutdown order.
#pragma once
#include "app/messages.h"

namespace qk {

struct Program;

// The exit code of a pass whose end variant of the run batch could not be
// written and whose user gave up with ESC: no run batch, and the batch
// processor stops the loop. The program's own codes are 0 and 1.
inline constexpr int kExitGaveUp = 3;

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

// Placeholder definitions; each is replaced by the real one.
#include "app/lifecycle.h"
#include "app/program.h"

namespace qk {

[[noreturn]] void StartUp(Program&) { throw PassEnd{1}; }
[[noreturn]] void QuitMenu(Program&) { throw PassEnd{1}; }
[[noreturn]] void ErrorExit(Program&, Message) { throw PassEnd{1}; }
void FinishRun(Program&) {}
void RestoreConsole(Program&) {}
[[noreturn]] void Shutdown(Program&) { throw PassEnd{1}; }
void ConsoleText(Program&, const uint8_t*, int) {}
void ConsoleText(Program&, const char*) {}

}  // namespace qk

// Placeholder definitions; each is replaced by the real one.
#include "app/main_loop.h"
#include "app/program.h"

namespace qk {

[[noreturn]] void MainLoop(Program&) { throw PassEnd{1}; }
void RunSelected(Program&) {}
void RunDirect(Program&, uint16_t) {}
void RunInPage(Program&, int) {}
[[noreturn]] void Renumber(Program&) { throw PassEnd{1}; }
void ContentsView(Program&) {}
void OpenCustomisationFromMenu(Program&) {}
void FullRedraw(Program&) {}
void RedrawAfterEmptyPrompt(Program&) {}
void RedrawAfterContentsView(Program&) {}

}  // namespace qk

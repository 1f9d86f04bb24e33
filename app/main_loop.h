// The menu's loop and its key tables.
#pragma once
#include <cstdint>

namespace qk {

struct Program;

[[noreturn]] void MainLoop(Program& p);
// Whether item `index` has a name to run it by; when it has none, the bell
// rings and nothing else happens: a key for an item the library lacks is
// harmless.
bool ItemOrBell(Program& p, int index);
// XFER: the editor item in editor form, when the library has one.
void RunEditor(Program& p);
void RunSelected(Program& p);
void RunDirect(Program& p, uint16_t code);
void RunInPage(Program& p, int row);
// The page edit: the editor item on the page file of `section`.
void EditPage(Program& p, int section);
// The page edit of section button `button` (core/layout.h).
void EditButton(Program& p, int button);
[[noreturn]] void Renumber(Program& p);
void ContentsView(Program& p);
void OpenCustomisationFromMenu(Program& p);
// The redraws on coming back into the loop.
void FullRedraw(Program& p);
void RedrawAfterEmptyPrompt(Program& p);
void RedrawAfterContentsView(Program& p);

}  // namespace qk

// Writing the library anew with a backup, then restarting the menu.
#pragma once
#include <cstdint>

namespace qk {

struct Program;

void RewriteBegin(Program& p);
void RewriteWriteImage(Program& p);
// Writes image bytes [from, to) to the new file; ErrorExit when it fails.
void RewriteWriteRange(Program& p, uint32_t from, uint32_t to);
[[noreturn]] void RewriteFinish(Program& p);
// Begin, Write image, Finish.
[[noreturn]] void LibraryRewrite(Program& p);

}  // namespace qk

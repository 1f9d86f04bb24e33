// Writing the library anew with a backup, then restarting the menu.
#pragma once
#include <cstdint>

#include "core/messages.h"

namespace qk {

struct Program;

void RewriteBegin(Program& p);
void RewriteWriteImage(Program& p);
// Writes image bytes [from, to) to the new file; ErrorExit when it fails.
void RewriteWriteRange(Program& p, uint32_t from, uint32_t to);
[[noreturn]] void RewriteFinish(Program& p);
// Begin, Write image, Finish.
[[noreturn]] void LibraryRewrite(Program& p);

// The backup name of a library path into out (40 bytes): the extension of
// the file name replaced by "BAK", or ".BAK" appended when it has none.
// False when the result would not fit.
bool BackupName(const char* libPath, char* out);
// A rewrite that cannot go on: the partial new library is removed, so the
// old content stays whole in the backup, and the pass ends with msg.
[[noreturn]] void RewriteFail(Program& p, Message msg);

}  // namespace qk

// Writing the library anew with a backup. The restart of the menu after it
// (LibraryRewrite, RewriteFinish) belongs to program control: app/restart.h.
#pragma once
#include <cstdint>

#include "core/messages.h"
#include "core/record.h"

namespace qk {

struct Program;

void RewriteBegin(Program& p);
void RewriteWriteImage(Program& p);
// Writes image bytes [from, to) to the new file; ErrorExit when it fails.
void RewriteWriteRange(Program& p, uint32_t from, uint32_t to);
// Writes n bytes to the new file; RewriteFail when it does not take them all.
void RewriteWrite(Program& p, const uint8_t* b, uint32_t n);
// The resume record (pointer at `at`) over line 1 of the new file, then the
// new file under the library's name; RewriteFail when either fails.
void RewriteCommit(Program& p, RecordPointer at);

struct Machine;
// Writes `data` as the whole file at the DOS path the way a rewrite writes a
// library, without ending anything: the old file kept as its backup, the new
// content written under the temporary name and put in place in one step once
// whole. A file that did not exist gets no backup. False with the message of
// the step that failed; the file is then as it was.
bool RewriteFile(Machine& m, const char* path, const uint8_t* data, uint32_t n, Message* failed);

// The backup name of a library path into out (40 bytes): the extension of
// the file name replaced by "BAK", or ".BAK" appended when it has none.
// False when the result would not fit.
bool BackupName(const char* libPath, char* out);
// The name the new content is written under until it is whole: the backup
// name with "$$$" for "BAK".
void TempName(const char* backupPath, char* out);
// A rewrite that cannot go on: the partial new file is removed, the library
// is left as it was, and the pass ends with msg.
[[noreturn]] void RewriteFail(Program& p, Message msg);

}  // namespace qk

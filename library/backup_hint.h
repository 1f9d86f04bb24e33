// What a user can do when the library is missing but its content is kept
// under another name.
#pragma once
#include <cstddef>

namespace qk {

struct Program;

// One line of text (UTF-8, no line end) for a library that could not be
// opened: when it exists, that it is read-only (the menu opens its library
// for reading and writing); when it is missing, its backup, or the new
// content a stopped rewrite left, and the command that restores it. A
// backup is never offered over a library that exists. 0 when there is
// nothing to say; otherwise the length written into out.
size_t LibraryBackupHint(const Program& p, char* out, size_t cap);

// Whether the file at a host path exists and cannot be written: no write
// permission for anyone (DOS's read-only attribute) or none for this user.
bool ReadOnlyFile(const char* host);

}  // namespace qk

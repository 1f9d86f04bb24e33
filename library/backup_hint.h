// What a user can do when the library is missing but its content is kept
// under another name.
#pragma once
#include <cstddef>

namespace qk {

struct Program;

// One line of text (UTF-8, no line end) naming the library's backup, or the
// new content a stopped rewrite left, and the command that restores it.
// 0 when neither exists; otherwise the length written into out.
size_t LibraryBackupHint(const Program& p, char* out, size_t cap);

}  // namespace qk

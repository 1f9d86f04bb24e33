// Placeholder definitions; each is replaced by the real one.
#include "library/rewrite.h"
#include "app/program.h"

namespace qk {

void RewriteBegin(Program&) {}
void RewriteWriteImage(Program&) {}
void RewriteWriteRange(Program&, uint32_t, uint32_t) {}
[[noreturn]] void RewriteFinish(Program&) { throw PassEnd{1}; }
[[noreturn]] void LibraryRewrite(Program&) { throw PassEnd{1}; }

}  // namespace qk

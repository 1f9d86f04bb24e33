// The end of a pass that rewrote the library: the menu starts again on the
// new library.
#pragma once

namespace qk {

struct Program;

// The rewrite's finish: the record and the new file put in place, the
// restart batch, the message, the shutdown.
[[noreturn]] void RewriteFinish(Program& p);
// Backup, the whole image anew, finish (renumbering, the customisation).
[[noreturn]] void LibraryRewrite(Program& p);

}  // namespace qk

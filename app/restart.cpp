/*
 * Commits a rewritten library, then writes the restart batch and ends the pass.
 */
#include "app/restart.h"

#include "app/lifecycle.h"
#include "app/mouse.h"
#include "core/console_out.h"
#include "core/program.h"
#include "exec/launcher.h"
#include "library/rewrite.h"

namespace qk {

void RewriteFinish(Program& p) {
  RewriteCommit(p, PointerForRecord(p));
  WriteRestartBatch(p);
  ConsoleText(p, kCursorOff);
  ConsoleText(p, kFkeyRowOff);
  ConsoleText(p, kClearScreen);
  // Row 10, column 30; the text follows the clear, which would wipe it.
  ConsoleText(p, "\x1b[10;30H");
  ConsoleText(p, Txt(p).converting);
  ConsoleText(p, "\x1b[1;1H");
  // Must not return: both functions here are declared noreturn.
  Shutdown(p);
}

void LibraryRewrite(Program& p) {
  RewriteBegin(p);
  RewriteWriteImage(p);
  RewriteFinish(p);
}

}  // namespace qk

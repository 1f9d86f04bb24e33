// The ends of a pass as every subsystem and the batch processor see them:
// the one way a subsystem ends the pass on a failure (the error exit of the
// life cycle: message, key, end variant, shutdown), and how the menu program
// tells the batch processor how it ended.
#pragma once
#include "core/messages.h"

namespace qk {

// The exit code of a pass whose end variant of the run batch could not be
// written and whose user gave up with ESC: no run batch, and the batch
// processor stops the loop. The program's own codes are 0 and 1.
inline constexpr int kExitGaveUp = 3;

// The variable that names, for the menu program alone, the descriptor on
// which it reports an error end ("E") to the batch processor: its exit code
// is 1 after ESC and after an error alike.
inline constexpr const char* kEndFdVariable = "QKENDFD";

// The variable by which the batch processor tells the programs it starts
// that the loop keeps its whole session on the alternate screen of one
// terminal, named by its device number (hexadecimal). A menu on that
// terminal neither enters nor leaves that screen, and hands its error-end
// line to the batch processor after the "E" (the line would vanish with the
// screen), which writes it once the terminal's own screen is back.
inline constexpr const char* kLoopScreenVariable = "QKLOOPSCREEN";

struct Program;

[[noreturn]] void ErrorExit(Program& p, Message msg);

}  // namespace qk

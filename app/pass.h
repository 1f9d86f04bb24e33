// Starting a pass of the program object.
#pragma once

#include "core/program.h"

namespace qk {

// The program object in fresh zero pages (nullptr when memory is refused);
// its values are set by ProgramReset.
Program* ProgramCreate();
void ProgramDestroy(Program* p);

// Sets every value to its start-of-pass state (the machine is reset too,
// its host and DOS set-up kept).
void ProgramReset(Program& p);

// One pass: StartUp to the end; returns the exit code.
int RunPass(Program& p);

}  // namespace qk

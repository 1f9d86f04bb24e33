// One object holds every program-wide value, so a whole pass can run
// in-process (tests, fuzzing) and nothing lives in globals. The members
// are plain values: ProgramReset assigns each its start-of-pass state.
#pragma once

#include "app/state.h"
#include "custom/state.h"
#include "exec/state.h"
#include "library/library.h"
#include "library/pages.h"
#include "library/paths.h"
#include "library/settings.h"
#include "platform/machine.h"
#include "screen/state.h"

namespace qk {

struct Program {
  Machine m;
  Lifecycle life;
  Clock clock;
  Paths paths;
  Library lib;
  Settings settings;
  Pages pages;
  Selection sel;
  Dispatch disp;
  Pointer ptr;
  Exec exec;
  ScreenState screen;
  Customisation custom;
};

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

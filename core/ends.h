// The one way a subsystem ends the pass on a failure: the error exit of the
// life cycle (message, key, end variant, shutdown).
#pragma once
#include "core/messages.h"

namespace qk {

struct Program;

[[noreturn]] void ErrorExit(Program& p, Message msg);

}  // namespace qk

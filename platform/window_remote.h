// A pass inside the loop's window: the window module's functions, served
// by the batch processor that owns the window (platform/window_wire.h).
#pragma once

#include "platform/modules/window/window_api.h"

namespace qk {

// The loop's window when QK_WINDOW_FD names one, else null (the pass then
// opens a window of its own).
const WindowModuleApi* LoopWindowApi();

}  // namespace qk

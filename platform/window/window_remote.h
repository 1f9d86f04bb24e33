// A pass inside the loop's window: the window module's functions, served
// by the batch processor that owns the window (platform/window/window_wire.h).
#pragma once

#include "platform/window/module/window_api.h"

namespace qk {

struct Machine;

// The loop's window when QK_WINDOW_FD names one, else null (the pass then
// opens a window of its own).
const WindowModuleApi* LoopWindowApi();
bool IsLoopWindowApi(const WindowModuleApi* api);

// Hands the machine's screen to the loop's window, which composes it
// (blinking text and the cursor in the given phase) and draws the pointer.
void LoopWindowShow(const Machine& m, bool blinkOn);

}  // namespace qk

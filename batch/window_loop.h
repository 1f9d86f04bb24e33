// qk with the window display: one window for the whole loop. The process
// qk was started as keeps the window; the loop itself runs in a child, a
// session of its own on a pseudo-terminal whose screen is the window's
// text screen, so every command and the batch processor's own output show
// there. Each pass of the menu draws into the same window through
// QK_WINDOW_FD (platform/window/window_wire.h).
#pragma once

namespace qk {

// Whether this start of qk is to own a window: QKDISPLAY=window and not
// already inside a loop's window.
bool WantsLoopWindow();

// Opens the window and starts the loop. Returns -1 in the child, which
// then runs the loop as always; in the window's owner, once the loop has
// ended and the window is closed, qk's exit code.
int RunLoopWindow();

}  // namespace qk

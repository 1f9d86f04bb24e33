// Choice of the display backend (QKDISPLAY) and its life around a pass.
#pragma once

namespace qk {

struct Machine;

// Opens the backend QKDISPLAY names (or the default) and installs it as the
// machine's host; returns 0, or an exit code after a one-line message.
int BackendOpen(Machine& m);
// Restores whatever the backend changed (the terminal, a window).
void BackendClose(Machine& m);

}  // namespace qk

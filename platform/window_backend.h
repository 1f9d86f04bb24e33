// The window display: the 640 x 400 screen in a window of its own, from a
// module loaded only when a window is asked for.
#pragma once

namespace qk {

struct Machine;

// Loads the window module and installs its host; 0, or an exit code after a
// one-line message on stderr.
int WindowBackendOpen(Machine& m);
void WindowBackendClose(Machine& m);

}  // namespace qk

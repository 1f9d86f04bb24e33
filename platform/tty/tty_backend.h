// QKDISPLAY=tty: the machine model drawn in the terminal the program runs
// in, with keys and the mouse read from it.
#pragma once

namespace qk {

struct Machine;

// Puts the terminal in raw mode on the alternate screen and installs the
// host; returns 0, or an exit code after a one-line message on stderr.
int TtyBackendOpen(Machine& m);
// Leaves the terminal as it was, cleared, showing the console's last text.
void TtyBackendClose(Machine& m);

}  // namespace qk

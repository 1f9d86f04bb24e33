// The terminal display: draws the machine in the terminal the program runs
// in and reads keys and the mouse from it.
#pragma once

namespace qk {

struct Machine;

// Installs the terminal host (raw mode and the rest); 0, or an exit code
// after a one-line message on stderr.
int TtyBackendOpen(Machine& m);
// Gives the terminal back as it was.
void TtyBackendClose(Machine& m);

}  // namespace qk

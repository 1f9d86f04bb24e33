// The processes of the loop's window session: the loop runs as the leader
// of a session of its own on the window's terminal, and every command it
// starts stays in that session (in process groups of their own), so the
// session is what closing the window has to end.
#pragma once
#include <sys/types.h>

namespace qk {

// Sends sig to every process group of the session led by `leader` (which
// may have ended already), except `skip` (0: none). Returns how many live
// processes the session still had; zombies are not counted.
int SignalSession(pid_t leader, int sig, pid_t skip = 0);

}  // namespace qk

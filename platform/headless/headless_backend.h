// The headless display: nothing is shown; input comes from the event
// script (QKINPUT) and screens are written to files (QKSNAP).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"
#include "platform/headless/script_source.h"

namespace qk {

struct Machine;

// An event meets the program once its polls found nothing new twice.
inline constexpr int kIdlePolls = 2;

struct HeadlessHost {
  ScriptSource src;
  ScriptEvent ev;   // the event being applied
  int stepsLeft;    // presses or characters of ev still to deliver
  size_t typePos;   // next byte of ev.text
  char snapDir[kHostPath];
};

// Reads and checks the script named by qkinput, sets up the mouse driver
// when the script uses one (or mouseWanted), and installs the host. Returns
// 0, or 2 after a one-line message on stderr. snapDir and qkinput may be
// null.
int HeadlessOpen(HeadlessHost& h, Machine& m, const char* qkinput, const char* snapDir, bool mouseWanted);
void HeadlessClose(HeadlessHost& h, Machine& m);

// The host's poll: once the program is idle, applies the next step of the
// script; at its end writes "input script ended" and ends the pass with 2.
void HeadlessPoll(void* ctx, Machine& m, int idlePolls);

// One step of an input event (a press, a character, a SHIFT change, a
// pointer move, a wait) into the machine; *typePos walks a `type` event's
// text. A `snap` is no input and does nothing here.
void ApplyInputStep(Machine& m, const ScriptEvent& ev, size_t* typePos);

// The backend as QKDISPLAY=headless opens it, from the environment.
int HeadlessBackendOpen(Machine& m);
void HeadlessBackendClose(Machine& m);

}  // namespace qk

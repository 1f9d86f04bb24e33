// Placeholder definitions; each is replaced by the real one.
#include "app/clock.h"
#include "app/program.h"

namespace qk {

void StartClock(Program&) {}
void ClockTick(Program&) {}
void StopClock(Program&) {}
void RestartClock(Program&) {}
void RestoreTimerVector(Program&) {}
void DisableBreakKeys(Program&) {}
void RestoreBreakKeys(Program&) {}
void ResetIdle(Program&) {}

}  // namespace qk

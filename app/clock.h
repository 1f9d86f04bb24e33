// The one-second tick, the idle time-out and the break keys.
#pragma once

namespace qk {

struct Program;

void StartClock(Program& p);
void ClockTick(Program& p);
void StopClock(Program& p);
void RestartClock(Program& p);
void RestoreTimerVector(Program& p);
void DisableBreakKeys(Program& p);
void RestoreBreakKeys(Program& p);
// Any activity: a key read, a poll while SHIFT is held, a pointer movement.
void ResetIdle(Program& p);

}  // namespace qk

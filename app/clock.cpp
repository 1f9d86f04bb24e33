// The one-second tick, the idle count and the break keys. The tick runs from
// the timer's call-back, which the host delivers only between the program's
// own steps, so the plain stores here need no lock.
#include "app/clock.h"

#include "core/program.h"

namespace qk {

namespace {

constexpr int kTickUnits = 100;  // 100 x 10 ms
constexpr int kBreakVectors[3] = {0x06, 0x23, 0xC5};
constexpr int kTimerVector = 0x07;
// What the vectors point at while the program runs.
constexpr uint32_t kIgnoreInterrupt = 0x51AB0000;
constexpr uint32_t kClockTickEntry = 0x51AB0010;

void TickThunk(void* ctx) { ClockTick(*static_cast<Program*>(ctx)); }

}  // namespace

void ResetIdle(Program& p) {
  p.clock.idleSeconds = 0;
  p.clock.timeoutFlag = 0;
}

void StartClock(Program& p) {
  p.life.savedVectors[3] = GetVector(p.m, kTimerVector);
  SetVector(p.m, kTimerVector, kClockTickEntry);
  ArmIntervalTimer(p.m, kTickUnits, TickThunk, &p);
}

void ClockTick(Program& p) {
  ArmIntervalTimer(p.m, kTickUnits, TickThunk, &p);
  uint8_t cal[6];
  ReadCalendar(p.m, cal);
  const int row = p.settings.timeRow;
  const int col = 71;
  uint8_t text[8] = {
      static_cast<uint8_t>('0' + (cal[3] >> 4)), static_cast<uint8_t>('0' + (cal[3] & 15)), ':',
      static_cast<uint8_t>('0' + (cal[4] >> 4)), static_cast<uint8_t>('0' + (cal[4] & 15)), ':',
      static_cast<uint8_t>('0' + (cal[5] >> 4)), static_cast<uint8_t>('0' + (cal[5] & 15))};
  for (int i = 0; i < 8; ++i) PutCell(p.m.text, col + i, row, text[i]);
  ++p.clock.idleSeconds;
  if (p.clock.idleLimit != 0 && p.clock.idleSeconds == p.clock.idleLimit) p.clock.timeoutFlag = 1;
}

void StopClock(Program& p) { OutPicMask(p.m, static_cast<uint8_t>(InPicMask(p.m) | 1)); }

void RestartClock(Program& p) { OutPicMask(p.m, static_cast<uint8_t>(InPicMask(p.m) & ~1)); }

void RestoreTimerVector(Program& p) { SetVector(p.m, kTimerVector, p.life.savedVectors[3]); }

void DisableBreakKeys(Program& p) {
  for (int i = 0; i < 3; ++i) {
    p.life.savedVectors[i] = GetVector(p.m, kBreakVectors[i]);
    SetVector(p.m, kBreakVectors[i], kIgnoreInterrupt);
  }
}

void RestoreBreakKeys(Program& p) {
  for (int i = 0; i < 3; ++i) SetVector(p.m, kBreakVectors[i], p.life.savedVectors[i]);
}

}  // namespace qk

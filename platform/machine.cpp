// Placeholder definitions; each is replaced by the real one.
#include "platform/machine.h"
#include "platform/machine.h"

namespace qk {

void MachineReset(Machine&) {}
KeyCode KbReadKey(Machine&) { return {}; }
bool KbKeyWaiting(Machine&) { return {}; }
uint8_t KbShiftState(Machine&) { return {}; }
void KbPush(Machine&, KeyEvent) {}
void KbSetShift(Machine&, bool) {}
bool MouseReset(Machine&, int*) { return {}; }
void MouseShow(Machine&) {}
void MouseHide(Machine&) {}
void MouseRead(Machine&, int*, int*, int*) {}
void MouseReadQuiet(Machine&, int*, int*, int*) {}
void MouseSetPos(Machine&, int, int) {}
void MouseSetXRange(Machine&, int, int) {}
void MouseSetYRange(Machine&, int, int) {}
void MouseSetShape(Machine&, int, int, const uint16_t*) {}
void MouseDrawing(Machine&, int) {}
void MouseFF(Machine&, int) {}
void MouseHostMove(Machine&, int, int, int) {}
void ReadCalendar(Machine&, uint8_t *) {}
void ArmIntervalTimer(Machine&, int, void (*)(void*), void*) {}
uint8_t InPicMask(Machine&) { return {}; }
void OutPicMask(Machine&, uint8_t) {}
uint32_t GetVector(Machine&, int) { return {}; }
void SetVector(Machine&, int, uint32_t) {}
void AdvanceTime(Machine&, int64_t) {}
DosDateTime DosGetDateTime(Machine&) { return {}; }
void DosPutChar(Machine&, uint8_t) {}
void DosPutString(Machine&, const uint8_t*, int) {}
uint8_t DosReadKeyNoEcho(Machine&) { return {}; }
int DosReadLine(Machine&, uint8_t*, int) { return {}; }
void DosFlushKeys(Machine&) {}
void WaitRetrace(Machine&) {}
void SetCursor(Machine&, int, int) {}
void BeginDrawing(Machine&, bool) {}
void EndDrawing(Machine&, bool) {}

}  // namespace qk

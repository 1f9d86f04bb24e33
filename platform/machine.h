// The machine model: every service the program takes from the PC-98, in one
// object that the display backends present and feed.
#pragma once
#include <cstdint>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/text_plane.h"

namespace qk {

struct Machine;

// The way a pass ends: DOS function 4Ch in the model. Thrown only by the
// end of a pass (and by the headless host when its script runs out), caught
// where the pass was started.
struct PassEnd {
  int exitCode;
};

// A display backend: presents the model and feeds it input.
struct HostOps {
  void* ctx = nullptr;
  // Every poll of an input service lands here; idlePolls counts the polls
  // that found nothing new since input last arrived.
  void (*poll)(void* ctx, Machine& m, int idlePolls) = nullptr;
  // The frame is complete (a retrace wait, a long console write).
  void (*present)(void* ctx, Machine& m) = nullptr;
  // Gives back whatever the backend took (the terminal, a window) and
  // removes the host; set by the backend that opened it.
  void (*close)(Machine& m) = nullptr;
};

struct Machine {
  TextPlane text;
  GraphicsPlane gfx;
  Console con;
  Keyboard kb;
  MouseDriver mouse;
  TimerBios timer;
  Dos dos;
  HostOps host;
  int idlePolls;
  int idleByKind[3];  // nothing-new polls of each kind since input last arrived
  bool lastShiftReading;
  int lastPointer[3];
};

// Civil seconds (local wall-clock time counted as if it were UTC) of a
// "YYYY-MM-DDTHH:MM:SS" text; false when the text is not one.
bool ParseCivilTime(const char* text, int64_t* out);
// The host's local time now, in civil seconds.
int64_t HostCivilNow();

// Resets every device to its power-on state; the host and the DOS set-up
// (drives, environment, command tail) stay as they are.
void MachineReset(Machine& m);

// --- Polls and the idle rule ---
// Every input poll goes through here: it finds something new when a key is
// buffered, or (SHIFT poll) SHIFT differs from its last reading, or (pointer
// poll) the pointer differs from its last reading; it then counts idlePolls
// and hands control to the host. The caller answers from the state the host
// leaves. idlePolls is the count of the poll's own kind: a program that
// polls pointer, SHIFT and keys in turn reaches 2 only after a whole round
// of its loop found nothing new, so an event never meets a step still due.
enum class PollKind : uint8_t { Key, Shift, Pointer };
void InputPoll(Machine& m, PollKind kind);
// Polls until a key is buffered and takes it; false (and no key) when there
// is no host that could ever deliver one.
bool WaitKey(Machine& m, KeyEvent* e);

// --- Keyboard BIOS (interrupt 18h) ---
KeyCode KbReadKey(Machine& m);        // 00h: oldest key (called after 01h found one)
bool KbKeyWaiting(Machine& m);        // 01h
uint8_t KbShiftState(Machine& m);     // 02h: bit 0 SHIFT
// Host side: a key arrives / SHIFT changes.
void KbPush(Machine& m, KeyEvent e);
void KbSetShift(Machine& m, bool down);

// --- Mouse driver (interrupt 33h) ---
bool MouseReset(Machine& m, int* buttons);                       // 00h
void MouseShow(Machine& m);                                       // 01h
void MouseHide(Machine& m);                                       // 02h
void MouseRead(Machine& m, int* x, int* y, int* buttons);         // 03h, a poll
void MouseReadQuiet(Machine& m, int* x, int* y, int* buttons);    // 03h without a poll
void MouseSetPos(Machine& m, int x, int y);                       // 04h
void MouseSetXRange(Machine& m, int lo, int hi);                  // 07h
void MouseSetYRange(Machine& m, int lo, int hi);                  // 08h
void MouseSetShape(Machine& m, int hotX, int hotY, const uint16_t* masks32);  // 09h
void MouseDrawing(Machine& m, int flag);                          // FEh
void MouseFF(Machine& m, int value);                              // FFh
// Host side: the pointer moves or a button changes (clamped to the ranges).
void MouseHostMove(Machine& m, int x, int y, int buttons);

// --- Timer/calendar BIOS (interrupt 1Ch), interrupt controller, vectors ---
void ReadCalendar(Machine& m, uint8_t out[6]);                    // 00h
void ArmIntervalTimer(Machine& m, int units10ms, void (*handler)(void*), void* ctx);  // 02h
uint8_t InPicMask(Machine& m);                                    // port 02h
void OutPicMask(Machine& m, uint8_t v);
uint32_t GetVector(Machine& m, int n);                            // DOS 35h
void SetVector(Machine& m, int n, uint32_t v);                    // DOS 25h
// Host side: model time passes; ticks arrive while the timer is unmasked.
void AdvanceTime(Machine& m, int64_t ms);
// Host date and time as DOS reports them (2Ah / 2Ch).
struct DosDateTime {
  int year, month, day, weekday, hour, minute, second;
};
DosDateTime DosGetDateTime(Machine& m);

// --- Console through DOS ---
void DosPutChar(Machine& m, uint8_t c);                           // 02h
void DosPutString(Machine& m, const uint8_t* s, int len);         // 09h
uint8_t DosReadKeyNoEcho(Machine& m);                             // 07h
// 0Ah: at most 127 characters and the CR into buf; returns the count
// without the CR.
int DosReadLine(Machine& m, uint8_t* buf, int cap);
void DosFlushKeys(Machine& m);                                    // 0Ch

// --- Display services ---
void WaitRetrace(Machine& m);
void SetCursor(Machine& m, int col, int row);                     // CRT BIOS 13h
// The drawing bracket around every graphics drawing while a mouse is used.
void BeginDrawing(Machine& m, bool mouseInUse);
void EndDrawing(Machine& m, bool mouseInUse);

}  // namespace qk

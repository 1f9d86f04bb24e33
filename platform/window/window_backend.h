// The window display: the 640 x 400 screen in a window of its own, from a
// module loaded only when a window is asked for.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/render/render.h"
#include "platform/window/module/window_api.h"

namespace qk {

struct Machine;

// Loads the window module and installs its host; 0, or an exit code after a
// one-line message on stderr.
int WindowBackendOpen(Machine& m);
void WindowBackendClose(Machine& m);

// Opens a window (the display, QKSCALE, the fonts, the kept place): through
// api when given, else through the window module, loaded now. rgb is room
// for one composed screen. The open table, or null after a one-line
// message on stderr with the exit code in *code.
const WindowModuleApi* WindowOpen(const Machine& m, uint8_t* rgb, const WindowModuleApi* api, int* code);
// Writes where the window stands, for the next window to open there.
void WindowKeepPlace(const WindowModuleApi* api);

// --- The host over an opened module (the pieces tests drive directly) ---

struct WindowHost {
  const WindowModuleApi* api;
  int64_t (*clockMs)();  // monotonic milliseconds
  uint8_t rgb[kScreenRgbBytes];
  WindowEvent events[64];
  int eventsAt, eventsCount;  // events taken from the window, not yet applied
  int64_t shiftHeldSinceMs;   // a SHIFT change waits for the keys before it (-1: none waits)
  // What the window shows now, to skip frames that would look the same.
  bool shown;
  uint32_t shownText, shownGfx, shownMouse;
  bool shownBlinkOn;
  bool blinks;     // the shown screen has blinking text or the cursor
  int hostPointer; // the host's pointer over the window: 1 shown, 0 hidden, -1 not set yet
  bool redraw;     // the window lost its contents
  int64_t startMs, lastMs;
  int closes;      // times the user closed the window
  bool hostShift;  // a SHIFT key is held
  bool latch;      // the SHIFT latch key's state
  uint32_t presents;  // frames sent to the window
  uint32_t bells;     // the console's bell count the window has rung up to
};

// Starts the host over an opened module and installs it in the machine.
void WindowHostStart(WindowHost& h, Machine& m, const WindowModuleApi* api, int64_t (*clockMs)());
// The host's hooks.
void WindowPoll(void* ctx, Machine& m, int idlePolls);
void WindowPresent(void* ctx, Machine& m);
// One event from the window, applied to the machine.
void WindowApply(WindowHost& h, Machine& m, const WindowEvent& e);
// How long an idle poll may wait for input: up to the next tick or blink
// phase, at most 50 ms.
int WindowIdleWaitMs(const WindowHost& h, const Machine& m, int64_t nowMs);

// Where the window's place on the desktop is kept between passes:
// $XDG_STATE_HOME/qk/window, else ~/.local/state/qk/window. False when
// neither variable gives a folder or the path does not fit.
bool WindowStatePath(char* out, size_t cap);
// Reads "X Y"; false when the file is missing or holds anything else.
bool LoadWindowPosition(const char* path, int* x, int* y);
// Writes "X Y", making the folders on the way; false when it cannot.
bool SaveWindowPosition(const char* path, int x, int y);
// QKSCALE: unset or empty gives 0 (fit the display); a whole number from
// 1 to 16 gives itself; false for anything else.
bool ParseWindowScale(const char* value, int* out);

}  // namespace qk

// The boundary between the program and the window module: plain structs
// and a table of functions, so the module knows nothing of the machine
// model and the program nothing of SDL.
#pragma once
#include <cstdint>

#include "platform/pc_keys.h"

namespace qk {

struct WindowEvent {
  enum Kind : uint8_t {
    Nothing,
    Key,      // key: a key that types no character, pressed (or repeated)
    Char,     // a character key pressed: ch its unshifted character on the
              // host layout, typed what it typed (0 when nothing came)
    Text,     // text without a key (an input method): UTF-8 in text
    Shift,    // down: whether a SHIFT key is held now
    Pointer,  // x, y in screen pixels, buttons (bit 0 left, bit 1 right)
    Close,    // the user closed the window
    Redraw,   // the window's contents were lost (exposed, resized)
  };
  Kind kind;
  PcKey key;  // read through the PC keyboard table every backend shares
  uint8_t ch, typed;
  bool down, ctrl, alt;
  int x, y, buttons;
  char text[32];  // NUL-terminated
};

struct WindowOpenArgs {
  int scale;        // whole-number zoom; 0 picks the largest that fits
  bool havePos;     // x, y: where the window was last time
  int x, y;
  const char* title;
};

inline constexpr int kWindowAbi = 2;

struct WindowModuleApi {
  int abi;  // kWindowAbi
  // Opens the window; false with a one-line reason (no display, SDL
  // failed). Called once.
  bool (*open)(const WindowOpenArgs* args, const char** failure);
  void (*close)();
  // Waits up to waitMs (0: not at all) for the first event, then takes
  // every event already queued, at most cap; returns the count.
  int (*events)(WindowEvent* out, int cap, int waitMs);
  // Shows a composed 640 x 400 RGB screen.
  void (*present)(const uint8_t* rgb);
  // Puts the host pointer on screen pixel x, y.
  void (*warp)(int x, int y);
  // Shows or hides the host's pointer over the window.
  void (*hostPointer)(bool shown);
  // Where the window stands on the desktop now: the corner of its frame,
  // which is where open puts it.
  void (*position)(int* x, int* y);
};

inline constexpr const char* kWindowEntry = "qk_window_module";
inline constexpr const char* kWindowModuleFile = "libqkwindow.so";
using WindowEntryFn = const WindowModuleApi* (*)();

}  // namespace qk

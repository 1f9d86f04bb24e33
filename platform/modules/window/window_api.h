// The boundary between the program and the window module: plain structs
// and a table of functions, so the module knows nothing of the machine
// model and the program nothing of SDL.
#pragma once
#include <cstdint>

namespace qk {

// Host keys that type no character of their own, as the window reports
// them; the program turns them into PC-98 codes through the shared PC
// keyboard table.
enum class WinKey : uint8_t {
  None,
  Escape, Return, Backspace, Tab,
  Up, Down, Left, Right, Home, End, Insert, Delete, PageUp, PageDown,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Henkan, Muhenkan,
  Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9,
  KpDecimal, KpEnter, KpPlus, KpMinus, KpMultiply, KpDivide, KpEqual, KpComma,
};

struct WindowEvent {
  enum Kind : uint8_t {
    Nothing,
    Key,      // key: a WinKey pressed (or repeated)
    Char,     // a character key pressed: ch its unshifted character on the
              // host layout, typed what it typed (0 when nothing came)
    Text,     // text without a key (an input method): UTF-8 in text
    Shift,    // down: whether a SHIFT key is held now
    Pointer,  // x, y in screen pixels, buttons (bit 0 left, bit 1 right)
    Close,    // the user closed the window
    Redraw,   // the window's contents were lost (exposed, resized)
  };
  Kind kind;
  WinKey key;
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

inline constexpr int kWindowAbi = 1;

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
  // Where the window stands on the desktop now.
  void (*position)(int* x, int* y);
};

inline constexpr const char* kWindowEntry = "qk_window_module";
inline constexpr const char* kWindowModuleFile = "libqkwindow.so";
using WindowEntryFn = const WindowModuleApi* (*)();

}  // namespace qk

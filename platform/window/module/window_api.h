// The boundary between the program and the window module: plain structs
// and a table of functions, so the module knows nothing of the machine
// model and the program nothing of SDL.
#pragma once
#include <cstddef>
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

// One cell of the command terminal's screen, as the terminal emulator has
// it: the character (Unicode, 0 for an empty cell) and its colours, either
// an index into the 16 ANSI colours or 24-bit.
struct TermCell {
  uint32_t ch;
  uint8_t width;  // 1, 2 for a wide character, 0 for the cell it covers
  uint8_t flags;  // kTerm* below
  uint8_t fgIndex, bgIndex;
  uint8_t fg[3], bg[3];
};
inline constexpr uint8_t kTermBold = 0x01;
inline constexpr uint8_t kTermUnderline = 0x02;
inline constexpr uint8_t kTermBlink = 0x04;
inline constexpr uint8_t kTermReverse = 0x08;
inline constexpr uint8_t kTermFgDefault = 0x10;
inline constexpr uint8_t kTermBgDefault = 0x20;
inline constexpr uint8_t kTermFgIndexed = 0x40;  // fgIndex holds it (0..15), else fg
inline constexpr uint8_t kTermBgIndexed = 0x80;

inline constexpr int kTermRows = 25, kTermCols = 80;

struct TermView {
  TermCell cells[kTermRows * kTermCols];
  int cursorRow, cursorCol;
  bool cursorShown;
};

inline constexpr int kWindowAbi = 5;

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
  // A descriptor that becomes readable when the window has events, for a
  // caller that waits on other descriptors too; -1 when there is none.
  int (*eventFd)();

  // The command terminal (xterm sequences), one per process. Output the
  // terminal sends back to the program (answers to queries, typed keys)
  // is copied to out; each returns its length.
  bool (*termOpen)();
  size_t (*termFeed)(const char* bytes, size_t n, char* out, size_t cap);
  // A key or character event as the bytes a terminal sends for it; shift:
  // whether SHIFT is held.
  size_t (*termKey)(const WindowEvent* e, bool shift, char* out, size_t cap);
  // The screen now; false when nothing changed since the last call.
  bool (*termScreen)(TermView* out);
  // The pointer over the terminal's cell (buttons: bit 0 left, bit 1
  // right), as mouse reports when the command asked for them.
  size_t (*termMouse)(int row, int col, int buttons, char* out, size_t cap);
  // Rings the bell of the window's display; false where none can be rung
  // (SDL has no bell: only an X display has one).
  bool (*bell)();
};

inline constexpr const char* kWindowEntry = "qk_window_module";
inline constexpr const char* kWindowModuleFile = "libqkwindow.so";
using WindowEntryFn = const WindowModuleApi* (*)();

}  // namespace qk

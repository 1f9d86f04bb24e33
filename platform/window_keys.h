// The window's keys on the PC-98 keyboard: the PC keyboard table every
// backend shares, seen from the keys the window module reports.
#pragma once
#include <cstdint>

#include "platform/input.h"
#include "platform/modules/window/window_api.h"

namespace qk {

// Text that arrives without a key of its own (an input method's
// characters, keys no PC-98 keytop carries): a code no key table acts on.
inline constexpr KeyCode kWindowTextOnly = 0x7F;

struct WindowKeyAction {
  enum Kind : uint8_t { Nothing, Key, ShiftLatch } kind;
  KeyEvent ev;
};
// A key that types no character; F1..F10 give 82h..8Bh with SHIFT held.
WindowKeyAction WindowKeyToPc98(WinKey k, bool shiftHeld);
// The PC-98 key whose keytop carries character c; ev.ch is c.
bool WindowCharKey(uint8_t c, KeyEvent* out);
// Alt with a main-keyboard key for the keypad: Alt+0..9, Alt+'=',
// Alt+',', Alt+'.'.
bool WindowAltKey(uint8_t c, KeyEvent* out);

}  // namespace qk

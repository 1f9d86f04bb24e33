// A PC keyboard mapped onto the PC-98 keyboard BIOS codes. Shared by the
// terminal and the window backends, so a key does the same in both.
#pragma once
#include <cstdint>

#include "platform/input.h"

namespace qk {

// Keys of a PC keyboard that type no character of their own.
enum class PcKey : uint8_t {
  None,
  Escape, Return, Backspace, Tab,
  Up, Down, Left, Right, Home, End, Insert, Delete, PageUp, PageDown,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Henkan, Muhenkan,
  Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9,
  KpDecimal, KpEnter, KpPlus, KpMinus, KpMultiply, KpDivide, KpEqual, KpComma,
};

// Which characters SHIFT types on the digit row of the host keyboard.
enum class PcLayout : uint8_t { Us, Jp };

// PC-98 codes the host side needs by name.
inline constexpr KeyCode kPc98Xfer = 0x35;
inline constexpr KeyCode kPc98Clr = 0x3E;
inline constexpr KeyCode kPc98F1 = 0x62;
inline constexpr KeyCode kPc98ShiftF1 = 0x82;
// Text that arrives without a key (an input method's characters, bytes of
// a two-byte character): a code no key table acts on.
inline constexpr KeyCode kPc98TextOnly = 0x7F;

// What a key does on the PC-98 side: a key event, or the SHIFT latch (F12),
// which the backend turns into a held or released SHIFT.
struct PcKeyAction {
  enum Kind : uint8_t { Nothing, Key, ShiftLatch } kind;
  KeyEvent ev;
};
// F1..F10 give 82h..8Bh while SHIFT is held, as the keyboard BIOS does;
// Home gives CLR with SHIFT held and nothing without.
PcKeyAction PcKeyToPc98(PcKey k, bool shiftHeld);

// The PC-98 key whose keytop carries character c (either case of a letter,
// a shifted legend such as '+' on the ';' key); ch is c itself. False when
// no key carries it.
bool Pc98KeyForChar(uint8_t c, KeyEvent* out);

// A character as a terminal types it: the PC-98 key, and whether SHIFT is
// part of typing it on the host keyboard. Only the keys whose SHIFT form
// the menu acts on (the digit row and ; , . /) report shifted; letters
// never do, so an upper-case letter runs its item as the lower-case one.
struct TypedKey {
  bool valid;
  bool shifted;
  KeyEvent ev;
};
TypedKey PcTypedChar(uint8_t c, PcLayout layout);

// Alt with a main-keyboard key stands in for the keypad on keyboards
// without one: Alt+0..9, Alt+'=', Alt+',', Alt+'.'.
bool PcAltChar(uint8_t c, KeyEvent* out);

// QKKEYBOARD: "jp" (or "ja", "jis") selects the Japanese digit row; anything
// else, or unset, the US one.
PcLayout PcLayoutFromName(const char* name);

}  // namespace qk

/*
 * Translates what the host keyboard reports into PC-98 key events by looking keys up by name in
 * the shared key table. Keys that type no character go through NameOf and take their SHIFT state
 * into the event; typed characters and Alt combinations build the name from the character itself.
 * The functions keep no state, and a lookup that finds nothing is reported to the caller instead
 * of producing an event.
 */
#include "platform/window_keys.h"

#include <cstring>

#include "platform/keys.h"

namespace qk {

namespace {

// The PC-98 key each host key stands for, by its name in the key table.
const char* NameOf(WinKey k) {
  // The paging keys cross over: ROLL UP moves the text up, which is what PageDown does, so PageUp
  // maps to ROLLDOWN.
  switch (k) {
    case WinKey::Escape: return "ESC";
    case WinKey::Return: case WinKey::KpEnter: return "RETURN";
    case WinKey::Backspace: return "BS";
    case WinKey::Tab: return "TAB";
    case WinKey::Up: return "UP";
    case WinKey::Down: return "DOWN";
    case WinKey::Left: return "LEFT";
    case WinKey::Right: return "RIGHT";
    case WinKey::Home: return "CLR";
    case WinKey::End: return "HELP";
    case WinKey::Insert: case WinKey::F11: case WinKey::Henkan: return "XFER";
    case WinKey::Muhenkan: return "NFER";
    case WinKey::Delete: return "DEL";
    case WinKey::PageUp: return "ROLLDOWN";
    case WinKey::PageDown: return "ROLLUP";
    case WinKey::F1: return "F1";
    case WinKey::F2: return "F2";
    case WinKey::F3: return "F3";
    case WinKey::F4: return "F4";
    case WinKey::F5: return "F5";
    case WinKey::F6: return "F6";
    case WinKey::F7: return "F7";
    case WinKey::F8: return "F8";
    case WinKey::F9: return "F9";
    case WinKey::F10: return "F10";
    case WinKey::Kp0: return "KP0";
    case WinKey::Kp1: return "KP1";
    case WinKey::Kp2: return "KP2";
    case WinKey::Kp3: return "KP3";
    case WinKey::Kp4: return "KP4";
    case WinKey::Kp5: return "KP5";
    case WinKey::Kp6: return "KP6";
    case WinKey::Kp7: return "KP7";
    case WinKey::Kp8: return "KP8";
    case WinKey::Kp9: return "KP9";
    case WinKey::KpDecimal: return "KP.";
    // A PC keypad has neither "=" nor ",": the two keys of its right-hand
    // column beside the digits stand in for them.
    case WinKey::KpPlus: case WinKey::KpEqual: return "KP=";
    case WinKey::KpMinus: case WinKey::KpComma: return "KP,";
    case WinKey::KpMultiply: return "KP*";
    case WinKey::KpDivide: return "KP/";
    default: return nullptr;
  }
}

}  // namespace

WindowKeyAction WindowKeyToPc98(WinKey k, bool shiftHeld) {
  // F12 has no name in NameOf, so it must be caught before the lookup, which would otherwise turn
  // it into Nothing.
  if (k == WinKey::F12) return WindowKeyAction{WindowKeyAction::ShiftLatch, KeyEvent{0, 0}};
  const char* name = NameOf(k);
  const KeyDef* def = name != nullptr ? FindKeyByName(name, std::strlen(name)) : nullptr;
  if (def == nullptr) return WindowKeyAction{WindowKeyAction::Nothing, KeyEvent{0, 0}};
  return WindowKeyAction{WindowKeyAction::Key, KeyPress(*def, shiftHeld)};
}

bool WindowCharKey(uint8_t c, KeyEvent* out) {
  // Control codes 00h to 1Fh are refused; on failure *out is left as it was.
  if (c <= 0x20 && c != ' ') return false;
  char name[2] = {static_cast<char>(c), '\0'};
  const KeyDef* def = c == ' ' ? FindKeyByName("SPACE", 5) : FindKeyByName(name, 1);
  if (def == nullptr) return false;
  *out = KeyEvent{def->scan, c};
  return true;
}

bool WindowAltKey(uint8_t c, KeyEvent* out) {
  char name[4] = {'K', 'P', static_cast<char>(c), '\0'};
  // The filter is needed because NameOf also uses names such as KP* and KP/, which Alt+'*' or
  // Alt+'/' would otherwise build here.
  if (!((c >= '0' && c <= '9') || c == '=' || c == ',' || c == '.')) return false;
  const KeyDef* def = FindKeyByName(name, 3);
  if (def == nullptr) return false;
  *out = KeyPress(*def, false);
  return true;
}

}  // namespace qk

/*
 * Turns host keyboard input into PC-98 scan codes paired with a character. Named keys go through
 * one switch; typed characters try the host layout's shifted digits, then a few shifted
 * punctuation marks, then the keytop table. Alt characters become a keypad key first and then take
 * the named-key switch, so both give the same codes. Typed characters need a layout from the
 * caller, which the name parser at the end can supply. Nothing is kept between calls.
 */
#include "platform/pc_keys.h"

#include <cstring>

namespace qk {

namespace {

struct Legend {
  uint8_t scan;
  char plain, shifted;  // the keytop's two legends (0 where there is none)
};

// The PC-98 main keyboard by keytop, so a character finds its key.
constexpr Legend kLegends[] = {
    {0x01, '1', '!'}, {0x02, '2', '"'}, {0x03, '3', '#'}, {0x04, '4', '$'},
    {0x05, '5', '%'}, {0x06, '6', '&'}, {0x07, '7', '\''}, {0x08, '8', '('},
    {0x09, '9', ')'}, {0x0A, '0', 0},   {0x0B, '-', '='},  {0x0C, '^', '`'},
    {0x0D, '\\', '|'},
    {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'}, {0x13, 'r', 'R'},
    {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '@', '~'}, {0x1B, '[', '{'},
    {0x1D, 'a', 'A'}, {0x1E, 's', 'S'}, {0x1F, 'd', 'D'}, {0x20, 'f', 'F'},
    {0x21, 'g', 'G'}, {0x22, 'h', 'H'}, {0x23, 'j', 'J'}, {0x24, 'k', 'K'},
    {0x25, 'l', 'L'}, {0x26, ';', '+'}, {0x27, ':', '*'}, {0x28, ']', '}'},
    {0x29, 'z', 'Z'}, {0x2A, 'x', 'X'}, {0x2B, 'c', 'C'}, {0x2C, 'v', 'V'},
    {0x2D, 'b', 'B'}, {0x2E, 'n', 'N'}, {0x2F, 'm', 'M'}, {0x30, ',', '<'},
    {0x31, '.', '>'}, {0x32, '/', '?'}, {0x33, 0, '_'},   {0x34, ' ', 0},
};

// SHIFT with the digit keys 1..9, 0 on each host layout.
constexpr char kUsShiftedDigits[] = "!@#$%^&*()";
constexpr char kJpShiftedDigits[] = "!\"#$%&'()";

KeyEvent Ev(uint8_t scan, uint8_t ch) { return KeyEvent{scan, ch}; }

}  // namespace

// SHIFT alters the result for Home and F1..F10 alone. Look at kind before ev: Nothing and
// ShiftLatch carry scan 0, which is also Escape's scan code.
PcKeyAction PcKeyToPc98(PcKey k, bool shiftHeld) {
  auto key = [](uint8_t scan, uint8_t ch) { return PcKeyAction{PcKeyAction::Key, Ev(scan, ch)}; };
  switch (k) {
    case PcKey::Escape: return key(0x00, 0x1B);
    case PcKey::Return: return key(0x1C, 0x0D);
    case PcKey::KpEnter: return key(0x1C, 0x0D);
    case PcKey::Backspace: return key(0x0E, 0x08);
    case PcKey::Tab: return key(0x0F, 0x09);
    case PcKey::Up: return key(0x3A, 0);
    case PcKey::Left: return key(0x3B, 0);
    case PcKey::Right: return key(0x3C, 0);
    case PcKey::Down: return key(0x3D, 0);
    // CLR rewrites the library: never on a key that moves about. Home
    // itself means "to the top" everywhere else and does nothing here.
    case PcKey::Home:
      if (shiftHeld) return key(kPc98Clr, 0);
      break;
    case PcKey::End: return key(0x3F, 0);        // HELP
    case PcKey::Insert: return key(kPc98Xfer, 0);
    case PcKey::F11: return key(kPc98Xfer, 0);
    case PcKey::Henkan: return key(kPc98Xfer, 0);
    case PcKey::Muhenkan: return key(0x51, 0);   // NFER
    case PcKey::Delete: return key(0x39, 0x7F);  // DEL
    case PcKey::PageUp: return key(0x37, 0);     // ROLL DOWN
    case PcKey::PageDown: return key(0x36, 0);   // ROLL UP
    case PcKey::F12: return PcKeyAction{PcKeyAction::ShiftLatch, Ev(0, 0)};
    // Keypad digits carry the same characters as the top row but have scan codes of their own: 7
    // is 42h here and 07h there.
    case PcKey::Kp7: return key(0x42, '7');
    case PcKey::Kp8: return key(0x43, '8');
    case PcKey::Kp9: return key(0x44, '9');
    case PcKey::Kp4: return key(0x46, '4');
    case PcKey::Kp5: return key(0x47, '5');
    case PcKey::Kp6: return key(0x48, '6');
    case PcKey::Kp1: return key(0x4A, '1');
    case PcKey::Kp2: return key(0x4B, '2');
    case PcKey::Kp3: return key(0x4C, '3');
    case PcKey::Kp0: return key(0x4E, '0');
    case PcKey::KpDecimal: return key(0x50, '.');
    case PcKey::KpEqual: return key(0x4D, '=');
    case PcKey::KpComma: return key(0x4F, ',');
    // A PC keypad has neither "=" nor ",": the two keys of its right-hand
    // column beside the digits stand in for them.
    case PcKey::KpPlus: return key(0x4D, '=');
    case PcKey::KpMinus: return key(0x4F, ',');
    case PcKey::KpMultiply: return key(0x45, '*');
    case PcKey::KpDivide: return key(0x41, '/');
    case PcKey::None: break;
    default:
      if (k >= PcKey::F1 && k <= PcKey::F10) {
        // Relies on F1..F10 being consecutive in PcKey: F10 gives n = 9, so 62h + 9 = 6Bh, or 82h
        // + 9 = 8Bh with SHIFT. F11 and F12 have their own cases above.
        int n = static_cast<int>(k) - static_cast<int>(PcKey::F1);
        return key(static_cast<uint8_t>((shiftHeld ? kPc98ShiftF1 : kPc98F1) + n), 0);
      }
      break;
  }
  return PcKeyAction{PcKeyAction::Nothing, Ev(0, 0)};
}

bool Pc98KeyForChar(uint8_t c, KeyEvent* out) {
  // Zero marks an absent legend, so without this test it would match the 0 key, which has no
  // shifted one.
  if (c == 0) return false;
  for (const Legend& l : kLegends) {
    if (static_cast<uint8_t>(l.plain) == c || static_cast<uint8_t>(l.shifted) == c) {
      *out = Ev(l.scan, c);
      return true;
    }
  }
  return false;
}

TypedKey PcTypedChar(uint8_t c, PcLayout layout) {
  TypedKey t{false, false, Ev(0, 0)};
  // Besides control codes and bytes from 7Fh up, this stops 0, for which strchr would find the
  // string's terminator and give a wrong key.
  if (c < 0x20 || c >= 0x7F) return t;
  const char* digits = layout == PcLayout::Jp ? kJpShiftedDigits : kUsShiftedDigits;
  // The host layout comes before the keytop table: '@' is SHIFT+2 on a US keyboard, so n = 1 and
  // the scan is 02h, while the Japanese string lacks it and the table gives 1Ah unshifted.
  if (const char* p = std::strchr(digits, c)) {
    int n = static_cast<int>(p - digits);  // 0 for the 1 key ... 9 for the 0 key
    return TypedKey{true, true, Ev(static_cast<uint8_t>(0x01 + n), c)};
  }
  // The table search below would find these keys too, but report them as unshifted.
  switch (c) {
    case '+': return TypedKey{true, true, Ev(0x26, c)};
    case '<': return TypedKey{true, true, Ev(0x30, c)};
    case '>': return TypedKey{true, true, Ev(0x31, c)};
    case '?': return TypedKey{true, true, Ev(0x32, c)};
    default: break;
  }
  KeyEvent e;
  if (Pc98KeyForChar(c, &e)) return TypedKey{true, false, e};
  // Characters no PC-98 keytop carries (a US '=' key's legends are all on
  // PC-98 keys; what remains is text only).
  return TypedKey{true, false, Ev(kPc98TextOnly, c)};
}

bool PcAltChar(uint8_t c, KeyEvent* out) {
  static constexpr PcKey kDigits[] = {PcKey::Kp0, PcKey::Kp1, PcKey::Kp2, PcKey::Kp3, PcKey::Kp4,
                                      PcKey::Kp5, PcKey::Kp6, PcKey::Kp7, PcKey::Kp8, PcKey::Kp9};
  PcKey k = PcKey::None;
  if (c >= '0' && c <= '9') k = kDigits[c - '0'];
  else if (c == '=') k = PcKey::KpEqual;
  else if (c == ',') k = PcKey::KpComma;
  else if (c == '.') k = PcKey::KpDecimal;
  // On failure *out is left as it was.
  if (k == PcKey::None) return false;
  *out = PcKeyToPc98(k, false).ev;
  return true;
}

PcLayout PcLayoutFromName(const char* name) {
  if (name == nullptr) return PcLayout::Us;
  char low[8] = {};
  // Stopping at 7 characters keeps the final zero in low. A longer name is cut, but the longest
  // accepted one has five characters, so a cut name cannot match by accident.
  for (int i = 0; i < 7 && name[i]; ++i) {
    char ch = name[i];
    low[i] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
  }
  if (!std::strcmp(low, "jp") || !std::strcmp(low, "ja") || !std::strcmp(low, "jis") ||
      !std::strcmp(low, "japan") || !std::strcmp(low, "jp106"))
    return PcLayout::Jp;
  return PcLayout::Us;
}

}  // namespace qk

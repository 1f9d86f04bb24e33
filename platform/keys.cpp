/*
 * Holds one constant table of PC-98 keys and turns script words into key events through it.
 * ParseKeyWord tries a word as a name first, then as a hex code looked up by scan code; KeyPress
 * picks the plain or the shifted half of the entry found. Both lookups walk the table from the top
 * and return pointers into it, so entries live as long as the program and nothing needs freeing.
 */
#include "platform/keys.h"

namespace qk {

namespace {

// A key whose scan code stays the same with SHIFT.
constexpr KeyDef K(const char* name, KeyCode scan, uint8_t ch, uint8_t shiftCh) {
  return {name, scan, ch, scan, shiftCh};
}
// A function key: SHIFT moves its code by 20h and it brings no character.
constexpr KeyDef F(const char* name, KeyCode scan) {
  // F1 goes from 62h to 82h, F10 from 6Bh to 8Bh. The sum is an int, so it needs the cast inside
  // the braces.
  return {name, scan, 0, static_cast<KeyCode>(scan + 0x20), 0};
}

// The JIS layout of the PC-98 keyboard. Letters give lower case without
// SHIFT, as with CAPS off.
constexpr KeyDef kKeys[] = {
    K("ESC", 0x00, 0x1B, 0x1B),
    K("1", 0x01, '1', '!'), K("2", 0x02, '2', '"'), K("3", 0x03, '3', '#'),
    K("4", 0x04, '4', '$'), K("5", 0x05, '5', '%'), K("6", 0x06, '6', '&'),
    K("7", 0x07, '7', '\''), K("8", 0x08, '8', '('), K("9", 0x09, '9', ')'),
    K("0", 0x0A, '0', 0),
    K("-", 0x0B, '-', '='), K("^", 0x0C, '^', '`'), K("\\", 0x0D, '\\', '|'),
    K("BS", 0x0E, 0x08, 0x08), K("TAB", 0x0F, 0x09, 0x09),
    K("Q", 0x10, 'q', 'Q'), K("W", 0x11, 'w', 'W'), K("E", 0x12, 'e', 'E'),
    K("R", 0x13, 'r', 'R'), K("T", 0x14, 't', 'T'), K("Y", 0x15, 'y', 'Y'),
    K("U", 0x16, 'u', 'U'), K("I", 0x17, 'i', 'I'), K("O", 0x18, 'o', 'O'),
    K("P", 0x19, 'p', 'P'),
    K("@", 0x1A, '@', '~'), K("[", 0x1B, '[', '{'),
    K("RETURN", 0x1C, 0x0D, 0x0D),
    K("A", 0x1D, 'a', 'A'), K("S", 0x1E, 's', 'S'), K("D", 0x1F, 'd', 'D'),
    K("F", 0x20, 'f', 'F'), K("G", 0x21, 'g', 'G'), K("H", 0x22, 'h', 'H'),
    K("J", 0x23, 'j', 'J'), K("K", 0x24, 'k', 'K'), K("L", 0x25, 'l', 'L'),
    K(";", 0x26, ';', '+'), K(":", 0x27, ':', '*'), K("]", 0x28, ']', '}'),
    K("Z", 0x29, 'z', 'Z'), K("X", 0x2A, 'x', 'X'), K("C", 0x2B, 'c', 'C'),
    K("V", 0x2C, 'v', 'V'), K("B", 0x2D, 'b', 'B'), K("N", 0x2E, 'n', 'N'),
    K("M", 0x2F, 'm', 'M'),
    K(",", 0x30, ',', '<'), K(".", 0x31, '.', '>'), K("/", 0x32, '/', '?'),
    K("_", 0x33, '_', '_'),
    K("SPACE", 0x34, 0x20, 0x20), K("XFER", 0x35, 0, 0),
    K("ROLLUP", 0x36, 0, 0), K("ROLLDOWN", 0x37, 0, 0),
    K("INS", 0x38, 0, 0), K("DEL", 0x39, 0x7F, 0x7F),
    K("UP", 0x3A, 0, 0), K("LEFT", 0x3B, 0, 0), K("RIGHT", 0x3C, 0, 0),
    K("DOWN", 0x3D, 0, 0), K("CLR", 0x3E, 0, 0), K("HELP", 0x3F, 0, 0),
    K("KP-", 0x40, '-', '-'), K("KP/", 0x41, '/', '/'),
    K("KP7", 0x42, '7', '7'), K("KP8", 0x43, '8', '8'), K("KP9", 0x44, '9', '9'),
    K("KP*", 0x45, '*', '*'),
    K("KP4", 0x46, '4', '4'), K("KP5", 0x47, '5', '5'), K("KP6", 0x48, '6', '6'),
    K("KP+", 0x49, '+', '+'),
    K("KP1", 0x4A, '1', '1'), K("KP2", 0x4B, '2', '2'), K("KP3", 0x4C, '3', '3'),
    K("KP=", 0x4D, '=', '='), K("KP0", 0x4E, '0', '0'), K("KP,", 0x4F, ',', ','),
    K("KP.", 0x50, '.', '.'), K("NFER", 0x51, 0, 0),
    F("F1", 0x62), F("F2", 0x63), F("F3", 0x64), F("F4", 0x65), F("F5", 0x66),
    F("F6", 0x67), F("F7", 0x68), F("F8", 0x69), F("F9", 0x6A), F("F10", 0x6B),
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Upper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A code word "3Dh": two hex digits and h.
bool ParseCode(const char* w, size_t len, KeyCode* out) {
  // The length test comes first, so the reads stay inside a word that need not be zero-terminated.
  if (len != 3 || Upper(w[2]) != 'H') return false;
  int hi = HexDigit(w[0]), lo = HexDigit(w[1]);
  // HexDigit gives -1 for a non-digit, and out is then left untouched. "3Dh" gives 3 * 16 + 13 =
  // 61.
  if (hi < 0 || lo < 0) return false;
  *out = static_cast<KeyCode>(hi * 16 + lo);
  return true;
}

}  // namespace

const KeyDef* KeyTable(size_t* count) {
  *count = kKeyCount;
  return kKeys;
}

// Only the caller's letters are raised to upper case, so a table name holding a lower-case letter
// would never match.
const KeyDef* FindKeyByName(const char* name, size_t len) {
  for (const KeyDef& k : kKeys) {
    size_t i = 0;
    while (i < len && k.name[i] != '\0' && Upper(name[i]) == k.name[i]) ++i;
    // Both texts must end together: "F1" stops inside "F10" with a 0 left over, so it does not
    // match that entry.
    if (i == len && k.name[i] == '\0') return &k;
  }
  return nullptr;
}

const KeyDef* FindKeyByScan(KeyCode scan) {
  for (const KeyDef& k : kKeys)
    if (k.scan == scan) return &k;
  // Plain codes win over shifted ones. Keys made by K were covered above, so this pass can only
  // find function keys: 85h leads to F4.
  for (const KeyDef& k : kKeys)
    if (k.shiftScan == scan) return &k;
  return nullptr;
}

KeyEvent KeyPress(const KeyDef& k, bool shiftHeld) {
  return shiftHeld ? KeyEvent{k.shiftScan, k.shiftCh} : KeyEvent{k.scan, k.ch};
}

bool ParseKeyWord(const char* word, size_t len, bool shiftHeld, KeyEvent* out) {
  if (const KeyDef* k = FindKeyByName(word, len)) {
    *out = KeyPress(*k, shiftHeld);
    return true;
  }
  KeyCode code;
  if (!ParseCode(word, len, &code)) return false;
  const KeyDef* k = FindKeyByScan(code);
  // With SHIFT, "62h" is F1's plain code and gives 82h. "82h" is already a shifted code, so it
  // stays 82h whether or not SHIFT is held. "7Fh" is in no entry and comes with character 0.
  if (k != nullptr && k->scan == code) *out = KeyPress(*k, shiftHeld);
  else if (k != nullptr) *out = KeyEvent{code, k->shiftCh};
  else *out = KeyEvent{code, 0};
  return true;
}

bool IsKeyWord(const char* word, size_t len) {
  // The event is thrown away; SHIFT changes what is delivered, not whether the word is accepted.
  KeyEvent e;
  return ParseKeyWord(word, len, false, &e);
}

}  // namespace qk

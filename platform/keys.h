// The PC-98 keys by name: every backend turns what the host reports (a
// script word, a terminal sequence, an SDL key) into the keyboard BIOS's
// scan code and the character that comes with it, through this one table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/input.h"

namespace qk {

struct KeyDef {
  const char* name;   // as an event script spells it (upper case)
  KeyCode scan;       // without SHIFT
  uint8_t ch;         // character code without SHIFT (0 for none)
  KeyCode shiftScan;  // with SHIFT held: the function keys move to 82h..8Bh
  uint8_t shiftCh;    // character code with SHIFT held
};

// Scan codes the program acts on, named for the other backends' key maps.
inline constexpr KeyCode kScanEsc = 0x00;
inline constexpr KeyCode kScanBs = 0x0E;
inline constexpr KeyCode kScanTab = 0x0F;
inline constexpr KeyCode kScanReturn = 0x1C;
inline constexpr KeyCode kScanSpace = 0x34;
inline constexpr KeyCode kScanXfer = 0x35;
inline constexpr KeyCode kScanUp = 0x3A;
inline constexpr KeyCode kScanLeft = 0x3B;
inline constexpr KeyCode kScanRight = 0x3C;
inline constexpr KeyCode kScanDown = 0x3D;
inline constexpr KeyCode kScanClr = 0x3E;
inline constexpr KeyCode kScanF1 = 0x62;        // F1..F10: 62h..6Bh
inline constexpr KeyCode kScanShiftF1 = 0x82;   // with SHIFT: 82h..8Bh

// Every named key; `count` receives the number of entries.
const KeyDef* KeyTable(size_t* count);
// A key by name, without regard to case ("ESC", "f1", "KP=", ";"); null
// when there is none.
const KeyDef* FindKeyByName(const char* name, size_t len);
// The named key that delivers this scan code (with or without SHIFT); null
// when no named key does.
const KeyDef* FindKeyByScan(KeyCode scan);
// What the keyboard BIOS buffers for a press of k.
KeyEvent KeyPress(const KeyDef& k, bool shiftHeld);
// A script key word: a name, or a code as two hex digits and "h" ("3Dh").
// A code that a named key delivers presses that key (so SHIFT applies as
// for its name); any other code is delivered as it is, with character 0.
bool ParseKeyWord(const char* word, size_t len, bool shiftHeld, KeyEvent* out);
// Whether the word names a key (as ParseKeyWord accepts it).
bool IsKeyWord(const char* word, size_t len);

}  // namespace qk

// The PC-98 console that DOS functions 02h and 09h write through: it shares
// the text plane with the menu, as on the real machine.
#pragma once
#include <cstdint>

namespace qk {

struct Console {
  int col, row;
  bool cursorShown;    // ESC[>5h hides, ESC[>5l shows
  bool fkeyRowShown;   // ESC[>1h hides, ESC[>1l shows
  uint8_t attr;        // current text attribute (ESC[3Xm)
  // Escape parser: ESC, '[', optional '>', parameters, final byte.
  int state;
  int params[4];
  int paramCount;
  bool privateMark;
  uint8_t pendingLead;  // first byte of a two-byte character not yet written
};

}  // namespace qk

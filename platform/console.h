// The PC-98 console that DOS functions 02h and 09h write through: it shares
// the text plane with the menu, as on the real machine.
#pragma once
#include <cstdint>

namespace qk {

struct Machine;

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
  bool malformed;       // the sequence being read is dropped at its final byte
  int savedCol, savedRow;  // ESC[s / ESC[u
  uint32_t bells;       // BEL characters written (a host may ring them)
};

// Power-on state: cursor home and shown, function-key row shown, white.
void ConsoleReset(Console& c);
// The last row the console writes: 24, or 23 while the function-key row is shown.
inline int ConsoleLastRow(const Console& c) { return c.fkeyRowShown ? 23 : 24; }
// One byte through the console (DOS 02h does exactly this).
void ConsoleWrite(Machine& m, uint8_t b);

}  // namespace qk

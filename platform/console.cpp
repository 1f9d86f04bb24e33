#include "platform/console.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/sjis.h"

namespace qk {

namespace {

enum ParserState { kGround = 0, kEscape = 1, kCsi = 2 };

constexpr uint8_t kBlank = 0x20;

void Blank(Machine& m, int index) {
  m.text.ch[index] = kBlank;
  m.text.attr[index] = m.con.attr;
}

// Blanks the linear cells [from, to) of the console area.
void BlankRange(Machine& m, int from, int to) {
  int end = std::min(to, (ConsoleLastRow(m.con) + 1) * kCols);
  for (int i = std::max(from, 0); i < end; ++i) Blank(m, i);
  ++m.text.generation;
}

void Scroll(Machine& m) {
  int last = ConsoleLastRow(m.con);
  for (int i = 0; i < last * kCols; ++i) {
    m.text.ch[i] = m.text.ch[i + kCols];
    m.text.attr[i] = m.text.attr[i + kCols];
  }
  BlankRange(m, last * kCols, (last + 1) * kCols);
}

void LineFeed(Machine& m) {
  if (m.con.row >= ConsoleLastRow(m.con)) {
    m.con.row = ConsoleLastRow(m.con);
    Scroll(m);
  } else {
    ++m.con.row;
  }
}

// Keeps the cursor inside the console area, whatever moved it.
void Normalise(Console& c) {
  c.col = std::clamp(c.col, 0, kCols - 1);
  c.row = std::clamp(c.row, 0, ConsoleLastRow(c));
}

void PutWord(Machine& m, uint16_t word) {
  int i = CellIndex(m.con.col, m.con.row);
  m.text.ch[i] = word;
  m.text.attr[i] = m.con.attr;
  ++m.text.generation;
  if (++m.con.col >= kCols) {
    m.con.col = 0;
    LineFeed(m);
  }
}

bool IsTrail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to the PC-98 colour number G*4 + R*2 + B.
uint8_t AnsiToPc98(int n) {
  return static_cast<uint8_t>(((n >> 1) & 1) * 4 + (n & 1) * 2 + ((n >> 2) & 1));
}

int Param(const Console& c, int k, int dflt) {
  if (k >= c.paramCount || c.params[k] == 0) return dflt;
  return c.params[k];
}

void ShowFkeyRow(Machine& m, bool shown) {
  if (m.con.fkeyRowShown == shown) return;
  m.con.fkeyRowShown = shown;
  if (shown) {
    // Row 24 now belongs to the function-key display, which stays blank.
    for (int i = 24 * kCols; i < kCells; ++i) {
      m.text.ch[i] = kBlank;
      m.text.attr[i] = kAttrWhite;
    }
    ++m.text.generation;
  }
  Normalise(m.con);
}

void RunCsi(Machine& m, uint8_t final) {
  Console& c = m.con;
  if (c.malformed) return;
  if (c.privateMark) {
    if (final != 'h' && final != 'l') return;
    bool set = final == 'h';
    for (int k = 0; k < std::max(c.paramCount, 1); ++k) {
      int p = k < c.paramCount ? c.params[k] : 0;
      if (p == 5) { c.cursorShown = !set; ++m.text.generation; }
      if (p == 1) ShowFkeyRow(m, !set);
    }
    return;
  }
  int cur = CellIndex(c.col, c.row);
  switch (final) {
    case 'J': {
      int p = Param(c, 0, 0);
      if (p == 0) BlankRange(m, cur, kCells);
      else if (p == 1) BlankRange(m, 0, cur + 1);
      else if (p == 2) { BlankRange(m, 0, kCells); c.col = c.row = 0; }
      break;
    }
    case 'K': {
      int p = Param(c, 0, 0);
      int start = c.row * kCols;
      if (p == 0) BlankRange(m, cur, start + kCols);
      else if (p == 1) BlankRange(m, start, cur + 1);
      else if (p == 2) BlankRange(m, start, start + kCols);
      break;
    }
    case 'H':
    case 'f':
      c.row = Param(c, 0, 1) - 1;
      c.col = Param(c, 1, 1) - 1;
      break;
    case 'A': c.row -= Param(c, 0, 1); break;
    case 'B': c.row += Param(c, 0, 1); break;
    case 'C': c.col += Param(c, 0, 1); break;
    case 'D': c.col -= Param(c, 0, 1); break;
    case 's': c.savedCol = c.col; c.savedRow = c.row; break;
    case 'u': c.col = c.savedCol; c.row = c.savedRow; break;
    case 'm':
      for (int k = 0; k < std::max(c.paramCount, 1); ++k) {
        int p = k < c.paramCount ? c.params[k] : 0;
        if (p == 0) c.attr = kAttrWhite;
        else if (p >= 30 && p <= 37) c.attr = static_cast<uint8_t>(AnsiToPc98(p - 30) << 5 | kAttrShown);
      }
      break;
    default:
      break;  // a sequence this console does not know is dropped
  }
  Normalise(c);
}

void Ground(Machine& m, uint8_t b) {
  Console& c = m.con;
  if (c.pendingLead) {
    uint8_t lead = c.pendingLead;
    c.pendingLead = 0;
    if (IsTrail(b)) {
      // A pair that would start in the last column moves to the next line.
      if (c.col >= kCols - 1) {
        c.col = 0;
        LineFeed(m);
      }
      uint16_t left = JisLeftHalf(lead, b);
      PutWord(m, left);
      PutWord(m, JisRightHalf(left));
      return;
    }
    // A lead byte without its trail is dropped; the byte is taken on its own.
  }
  switch (b) {
    case 0x1B: c.state = kEscape; return;
    case '\r': c.col = 0; return;
    case '\n': LineFeed(m); return;
    case 0x08: if (c.col > 0) --c.col; return;
    case 0x07: ++c.bells; return;
    case '\t':
      do PutWord(m, kBlank); while (c.col % 8 != 0);
      return;
    default: break;
  }
  if (b < 0x20) return;  // other control codes show nothing
  if (IsTextLead(b)) {
    c.pendingLead = b;
    return;
  }
  PutWord(m, b);
}

void ConsoleStep(Machine& m, uint8_t b);

void StartCsi(Console& c) {
  c.state = kCsi;
  c.paramCount = 0;
  for (int& p : c.params) p = 0;
  c.privateMark = false;
  c.malformed = false;
}

}  // namespace

void ConsoleReset(Console& c) {
  c = Console{};
  c.cursorShown = true;
  c.fkeyRowShown = true;
  c.attr = kAttrWhite;
  c.state = kGround;
}

void ConsoleWrite(Machine& m, uint8_t b) {
  Console& c = m.con;
  Normalise(c);
  const int col = c.col, row = c.row;
  ConsoleStep(m, b);
  // The cursor is part of what a backend shows.
  if (c.col != col || c.row != row) ++m.text.generation;
}

namespace {

void ConsoleStep(Machine& m, uint8_t b) {
  Console& c = m.con;
  switch (c.state) {
    case kEscape:
      if (b == '[') { StartCsi(c); return; }
      c.state = kGround;
      if (b == 0x1B) { c.state = kEscape; return; }
      if (b < 0x20) Ground(m, b);  // a control code is never swallowed
      return;                       // an unknown ESC x is dropped whole
    case kCsi:
      if (b >= '0' && b <= '9') {
        if (c.paramCount == 0) c.paramCount = 1;
        if (c.paramCount <= 4) {
          int& p = c.params[c.paramCount - 1];
          p = std::min(p * 10 + (b - '0'), 9999);
        }
        return;
      }
      if (b == ';') {
        if (c.paramCount == 0) c.paramCount = 1;
        if (c.paramCount < 4) ++c.paramCount;
        else c.malformed = true;
        return;
      }
      if (b == '>' && c.paramCount == 0 && !c.privateMark) { c.privateMark = true; return; }
      if (b >= 0x20 && b <= 0x3F) { c.malformed = true; return; }  // other markers, intermediates
      if (b >= 0x40 && b <= 0x7E) {
        c.state = kGround;
        RunCsi(m, b);
        return;
      }
      // A control code or a high byte breaks the sequence off; the byte
      // itself is taken as ordinary output.
      c.state = kGround;
      Ground(m, b);
      return;
    default:
      Ground(m, b);
      return;
  }
}

}  // namespace

void DosPutChar(Machine& m, uint8_t c) { ConsoleWrite(m, c); }

void DosPutString(Machine& m, const uint8_t* s, int len) {
  if (s == nullptr) return;
  for (int i = 0; i < len; ++i) ConsoleWrite(m, s[i]);
}

uint8_t DosReadKeyNoEcho(Machine& m) {
  KeyEvent e{};
  if (!WaitKey(m, &e)) return 0;
  return e.ch;
}

namespace {

constexpr uint8_t kLineEsc = 0x1B;
constexpr uint8_t kLineBreak = 0x03;  // Ctrl+C

// Erases one cell left of the cursor, as BS, blank, BS would.
void EraseLeft(Machine& m) {
  Console& c = m.con;
  if (c.col > 0) --c.col;
  else if (c.row > 0) { --c.row; c.col = kCols - 1; }
  else return;
  Blank(m, CellIndex(c.col, c.row));
  ++m.text.generation;
}

}  // namespace

int DosReadLine(Machine& m, uint8_t* buf, int cap) {
  if (buf == nullptr || cap <= 0) return 0;
  const int limit = std::min(127, cap - 1);
  int count = 0;
  uint8_t lead = 0;       // a lead byte waiting for its trail
  bool dropTrail = false;  // the pair did not fit: its trail goes too
  for (;;) {
    KeyEvent e{};
    if (!WaitKey(m, &e)) break;
    uint8_t b = e.ch;
    if (b == 0) continue;
    if (dropTrail) {
      dropTrail = false;
      if (IsTrail(b)) continue;
    }
    if (lead) {
      uint8_t l = lead;
      lead = 0;
      if (IsTrail(b)) {
        buf[count++] = l;
        buf[count++] = b;
        ConsoleWrite(m, l);
        ConsoleWrite(m, b);
        continue;
      }
    }
    if (b == '\r') break;
    // ESC discards what was typed and shows the line empty again; on an
    // empty line it leaves as an empty RETURN does. Ctrl+C always leaves.
    if (b == kLineEsc && count > 0) {
      for (int k = 0; k < count; ++k) EraseLeft(m);
      count = 0;
      lead = 0;
      continue;
    }
    if (b == kLineEsc || b == kLineBreak) {
      for (int k = 0; k < count; ++k) EraseLeft(m);
      count = 0;
      break;
    }
    if (b == 0x08) {
      if (count == 0) continue;
      int last = 0;
      for (int i = 0; i < count;) {
        last = i;
        i += (IsTextLead(buf[i]) && i + 1 < count) ? 2 : 1;
      }
      for (int k = last; k < count; ++k) EraseLeft(m);
      count = last;
      continue;
    }
    if (b < 0x20 || b == 0x7F) continue;  // control codes (TAB, DEL too) are not taken into a line
    int width = IsTextLead(b) ? 2 : 1;
    if (count + width > limit) {
      ConsoleWrite(m, 0x07);
      if (width == 2) dropTrail = true;
      continue;
    }
    if (width == 2) { lead = b; continue; }
    buf[count++] = b;
    ConsoleWrite(m, b);
  }
  buf[count] = '\r';
  ConsoleWrite(m, '\r');
  return count;
}

}  // namespace qk

// The terminal frame over any text plane: every cell word (two-byte halves
// that do not pair, codes no table has) and attribute, the palette and the
// cursor from the input; composed and encoded twice, so that the second
// frame is sent as differences, into output buffers of any size.
#include <cstring>

#include "platform/machine.h"
#include "platform/tty/tty_frame.h"
#include "tests/fuzz/fuzz_support.h"

QK_FUZZ_ENTRY(Frame) {
  using namespace qk;
  static Machine* m = new Machine();
  static TtyFrame* f = new TtyFrame();
  static TtyScreen* s = new TtyScreen();
  static char* buf = new char[256 * 1024];
  MachineReset(*m);
  if (size < 4) return 0;
  const ColourDepth depth = static_cast<ColourDepth>(data[0] % 3);
  const size_t cap = 64 + (static_cast<size_t>(data[1]) << 10);
  m->con.cursorShown = data[2] & 1;
  m->con.col = data[3] % kCols;
  m->con.row = (data[3] >> 1) % kRows;
  size_t at = 4;
  for (int i = 0; i < kCells && at + 2 < size; ++i, at += 3) {
    m->text.ch[i] = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
    m->text.attr[i] = data[at + 2];
  }
  for (int i = 0; i < 16 && at + 2 < size; ++i, at += 3) {
    m->gfx.palette[i] = PaletteEntry{static_cast<uint8_t>(data[at] & 15), static_cast<uint8_t>(data[at + 1] & 15),
                                     static_cast<uint8_t>(data[at + 2] & 15)};
  }
  TtyScreenInvalidate(*s);
  for (int round = 0; round < 2; ++round) {
    ComposeFrame(*m, depth, *f);
    OutBuf out{buf, cap, 0, false, nullptr, nullptr};
    EncodeFrame(*s, *f, depth, out);
    fuzz::Require(out.len <= cap, "output within its buffer");
    // The second round changes every other cell.
    for (int i = 0; i < kCells; i += 2) m->text.ch[i] = static_cast<uint16_t>(m->text.ch[i] ^ 0x0101);
  }
  return 0;
}

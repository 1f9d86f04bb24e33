// The console over any bytes: text, two-byte characters, control bytes and
// escape sequences, as DOS 09h and 02h write them.
#include <cstring>

#include "platform/machine.h"
#include "platform/text_plane.h"
#include "tests/fuzz/fuzz_support.h"

QK_FUZZ_ENTRY(Console) {
  using namespace qk;
  static Machine* m = new Machine();
  MachineReset(*m);
  // The first half through 09h in one call, the rest byte by byte.
  size_t half = size / 2;
  DosPutString(*m, data, static_cast<int>(half));
  for (size_t i = half; i < size; ++i) DosPutChar(*m, data[i]);
  const Console& c = m->con;
  fuzz::Require(c.col >= 0 && c.col < kCols, "cursor column on the plane");
  fuzz::Require(c.row >= 0 && c.row < kRows, "cursor row on the plane");
  fuzz::Require(c.paramCount >= 0 && c.paramCount <= 4, "escape parameters counted within their array");
  return 0;
}

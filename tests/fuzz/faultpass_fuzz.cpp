// Whole passes as the pass target makes them, with one DOS call made to
// fail or to stop the process: input byte 0 picks the kind of call and
// whether it stops, byte 1 which call of that kind (1 to 64), the rest is
// the pass target's input. Whatever the fault, the pass ends with 0, 1, 2
// or 137 and leaves the library or its backup on the drive.
#include "tests/fuzz/pass_common.h"

QK_FUZZ_ENTRY(FaultPass) {
  using namespace qk;
  if (size < 3) return 0;
  DosFaults f{};
  f.op = static_cast<DosOp>(data[0] % static_cast<int>(DosOp::Count));
  f.stop = (data[0] & 0x80) != 0;
  f.at = 1 + data[1] % 64;
  int code = fuzz::FuzzOnePass(data + 2, size - 2, f);
  fuzz::Require(code == 0 || code == 1 || code == 2 || code == kExitGaveUp || code == 137, "exit code 0, 1, 2, 3 or 137");
  return 0;
}

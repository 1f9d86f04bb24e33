// Whole passes: any library, then any keys (pass_common.h tells the input).
#include "tests/fuzz/pass_common.h"

QK_FUZZ_ENTRY(Pass) {
  if (size == 0) return 0;
  int code = qk::fuzz::FuzzOnePass(data, size, qk::DosFaults{});
  qk::fuzz::Require(code == 0 || code == 1 || code == 2 || code == qk::kExitGaveUp, "exit code 0, 1, 2 or 3");
  return 0;
}

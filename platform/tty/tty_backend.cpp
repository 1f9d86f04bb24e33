// Placeholder definitions; each is replaced by the real one.
#include "platform/tty/tty_backend.h"

#include <cstdio>

namespace qk {

int TtyBackendOpen(Machine&) {
  std::fprintf(stderr, "qk: the terminal display is not built yet; use QKDISPLAY=headless\n");
  return 2;
}

void TtyBackendClose(Machine&) {}

}  // namespace qk

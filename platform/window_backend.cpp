// Placeholder definitions; each is replaced by the real one.
#include "platform/window_backend.h"

#include <cstdio>

namespace qk {

int WindowBackendOpen(Machine&) {
  std::fprintf(stderr, "qk: the window display is not built yet; use QKDISPLAY=tty\n");
  return 2;
}

void WindowBackendClose(Machine&) {}

}  // namespace qk

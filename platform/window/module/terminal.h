// The command terminal of the window module (libvterm).
#pragma once
#include <cstddef>

#include "platform/window/module/window_api.h"

namespace qk::window {

bool TermOpen();
size_t TermFeed(const char* bytes, size_t n, char* out, size_t cap);
size_t TermKey(const WindowEvent* e, bool shift, char* out, size_t cap);
bool TermScreen(TermView* out);
size_t TermMouse(int row, int col, int buttons, char* out, size_t cap);

}  // namespace qk::window

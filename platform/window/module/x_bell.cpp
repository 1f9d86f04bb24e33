// Apart from the rest of the module, as x_errors.cpp: SDL's window-system
// header brings in Xlib's names (None, Bool, Status).
#include "platform/window/module/x_bell.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace qk::window {

bool RingBell(SDL_Window* win) {
  if (win == nullptr) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(win, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  // At the user's own bell volume; sent now, not with the next frame.
  XBell(info.info.x11.display, 0);
  XFlush(info.info.x11.display);
  return true;
}

}  // namespace qk::window

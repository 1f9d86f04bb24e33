// Apart from the rest of the module: the window system's headers define
// names (None, Bool, Status) that clash with the program's own.
#include "platform/window/module/event_fd.h"

#include <SDL_syswm.h>

namespace qk::window {

int WindowEventFd(SDL_Window* win) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(win, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

}  // namespace qk::window

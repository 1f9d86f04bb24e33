// The descriptor a window's events arrive on.
#pragma once
#include <SDL.h>

namespace qk::window {

// The X connection of the window: readable when events wait. -1 elsewhere
// (Wayland), where a caller waits in short steps instead.
int WindowEventFd(SDL_Window* win);

}  // namespace qk::window

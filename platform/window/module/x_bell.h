// The window's bell: SDL has none, so the module rings the X server's.
#pragma once

struct SDL_Window;

namespace qk::window {

// Rings the bell of the display the window is on; false when that is no X
// display (under Wayland nothing rings).
bool RingBell(SDL_Window* win);

// The module's own window's bell, for the command terminal's BEL.
bool WindowBell();

}  // namespace qk::window

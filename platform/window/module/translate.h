// SDL events into the window's own events. Reads SDL's structures only and
// calls no SDL function, so it runs without a display.
#pragma once
#include <SDL.h>

#include "platform/window/module/window_api.h"

namespace qk::window {

// Where the screen lies in the window: scale window pixels a screen pixel,
// from (offX, offY).
struct Placement {
  int scale, offX, offY;
};

struct Translator {
  Placement place;  // a scale of 0 counts as 1
  bool leftShift, rightShift;
  int buttons;
  int lastX, lastY;  // the pointer's last screen position
  // A character key waits for the text it types, which SDL reports as a
  // separate event right after the key.
  bool pending;
  WindowEvent pendingEv;
};

// Translates one event; writes at most 3 events to out (a waiting
// character key and what the event itself brings) and returns their count.
int Translate(Translator& t, const SDL_Event& e, WindowEvent* out);
// The waiting character key, if any, once no text followed it; 0 or 1.
int Flush(Translator& t, WindowEvent* out);

// The screen pixel under a window pixel, clamped to the screen.
void WindowToScreen(const Placement& p, int wx, int wy, int* x, int* y);

// The host key of an SDL key; None when it is a character key or unknown.
PcKey KeyOf(SDL_Scancode sc, SDL_Keycode sym);

}  // namespace qk::window

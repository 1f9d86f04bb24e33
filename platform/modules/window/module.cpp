// The module's entry: one SDL window showing the 640 x 400 screen, scaled
// by a whole number, and the events it receives.
#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/modules/window/translate.h"
#include "platform/modules/window/window_api.h"

namespace qk::window {

namespace {

constexpr int kW = 640, kH = 400;

// One window per process, alive from open to close.
struct Sdl {
  SDL_Window* win = nullptr;
  SDL_Renderer* ren = nullptr;
  SDL_Texture* tex = nullptr;
  Translator tr{};
  char failure[512] = "";
};

Sdl& S() {
  static Sdl s;
  return s;
}

const char* Fail(const char* what) {
  Sdl& s = S();
  std::snprintf(s.failure, sizeof s.failure, "%s: %s", what, SDL_GetError());
  return s.failure;
}

// The largest whole zoom at which the window, with room for its frame,
// fits the desktop the window opens on.
int FitScale(int display) {
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(display, &r) != 0) return 1;
  constexpr int kFrame = 64;
  return std::max(1, std::min((r.w - kFrame / 2) / kW, (r.h - kFrame) / kH));
}

// The display holding the point, or -1.
int DisplayAt(int x, int y) {
  int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) == 0 && x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return i;
  }
  return -1;
}

void Release() {
  Sdl& s = S();
  if (s.tex) SDL_DestroyTexture(s.tex);
  if (s.ren) SDL_DestroyRenderer(s.ren);
  if (s.win) SDL_DestroyWindow(s.win);
  s.tex = nullptr;
  s.ren = nullptr;
  s.win = nullptr;
  SDL_Quit();
}

bool Open(const WindowOpenArgs* a, const char** failure) {
  Sdl& s = S();
  // Ctrl+C and the break keys belong to the program, not to SDL.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A desktop compositor that is switched off for us would flicker the
  // whole desktop at every pass of the loop.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *failure = Fail("cannot open a window");
    return false;
  }
  // A saved place that no display shows any more (a monitor unplugged)
  // is forgotten.
  int display = a->havePos ? DisplayAt(a->x + 16, a->y + 16) : -1;
  bool placed = display >= 0;
  if (!placed) display = 0;
  int scale = a->scale > 0 ? a->scale : FitScale(display);
  int x = placed ? a->x : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  int y = placed ? a->y : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  s.win = SDL_CreateWindow(a->title, x, y, kW * scale, kH * scale, SDL_WINDOW_RESIZABLE);
  if (s.win == nullptr) {
    *failure = Fail("cannot open a window");
    Release();
    return false;
  }
  s.ren = SDL_CreateRenderer(s.win, -1, 0);
  if (s.ren == nullptr) s.ren = SDL_CreateRenderer(s.win, -1, SDL_RENDERER_SOFTWARE);
  if (s.ren == nullptr) {
    *failure = Fail("cannot draw in the window");
    Release();
    return false;
  }
  // The screen keeps its own pixel coordinates whatever the window's size:
  // drawing scales by whole numbers and pointer events come back in screen
  // pixels.
  SDL_RenderSetLogicalSize(s.ren, kW, kH);
  SDL_RenderSetIntegerScale(s.ren, SDL_TRUE);
  s.tex = SDL_CreateTexture(s.ren, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, kW, kH);
  if (s.tex == nullptr) {
    *failure = Fail("cannot draw in the window");
    Release();
    return false;
  }
  // The program draws its own pointer from the driver's shape.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  s.tr = Translator{};
  SDL_SetRenderDrawColor(s.ren, 0, 0, 0, 255);
  return true;
}

void Close() {
  if (S().win != nullptr) Release();
}

int Events(WindowEvent* out, int cap, int waitMs) {
  Sdl& s = S();
  int n = 0;
  SDL_Event e;
  bool got = waitMs > 0 ? SDL_WaitEventTimeout(&e, waitMs) == 1 : SDL_PollEvent(&e) == 1;
  WindowEvent tmp[3];
  // Stops while there is still room for what one event can bring.
  while (got) {
    int k = Translate(s.tr, e, tmp);
    for (int i = 0; i < k; ++i) out[n++] = tmp[i];
    if (n + 3 > cap) return n;
    got = SDL_PollEvent(&e) == 1;
  }
  // The queue is empty: a key whose text has not come types none.
  return n + Flush(s.tr, out + n);
}

void Present(const uint8_t* rgb) {
  Sdl& s = S();
  SDL_UpdateTexture(s.tex, nullptr, rgb, kW * 3);
  SDL_RenderClear(s.ren);
  SDL_RenderCopy(s.ren, s.tex, nullptr, nullptr);
  SDL_RenderPresent(s.ren);
}

void Warp(int x, int y) {
  Sdl& s = S();
  // Only a pointer that is over the window follows the program; one that
  // is elsewhere on the desktop belongs to the user.
  if ((SDL_GetWindowFlags(s.win) & SDL_WINDOW_MOUSE_FOCUS) == 0) return;
  int wx = x, wy = y;
  SDL_RenderLogicalToWindow(s.ren, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
  SDL_WarpMouseInWindow(s.win, wx, wy);
}

void Position(int* x, int* y) { SDL_GetWindowPosition(S().win, x, y); }

constexpr WindowModuleApi kApi{kWindowAbi, Open, Close, Events, Present, Warp, Position};

}  // namespace

}  // namespace qk::window

extern "C" __attribute__((visibility("default"))) const qk::WindowModuleApi* qk_window_module() {
  return &qk::window::kApi;
}

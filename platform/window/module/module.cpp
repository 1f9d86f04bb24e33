// The module's entry: one SDL window showing the 640 x 400 screen, scaled
// by a whole number, and the events it receives.
//
// The screen goes straight into the window's own surface rather than
// through a renderer: only the rows that changed since the last frame are
// converted and sent to the display, so a selection move costs two text
// rows' worth of pixels, not a whole frame.
#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/window/module/event_fd.h"
#include "platform/window/module/terminal.h"
#include "platform/window/module/translate.h"
#include "platform/window/module/window_api.h"
#include "platform/window/module/x_bell.h"
#include "platform/window/module/x_errors.h"

namespace qk::window {

namespace {

constexpr int kW = 640, kH = 400;
constexpr int kMaxRects = kH;

// One window per process, alive from open to close.
struct Sdl {
  SDL_Window* win = nullptr;
  Translator tr{};
  uint8_t shown[kW * kH * 3];  // the frame in the window now
  bool full = true;            // the window's whole surface needs drawing
  SDL_Rect rects[kMaxRects];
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

// Room for the frame a window manager puts round the window: a title bar
// above, borders too thin to count at the sides. The saved place is the
// frame's corner (see Position).
constexpr int kFrameTop = 32;

// Whether a window of w x h, with its frame, lies wholly inside r.
bool Fits(const SDL_Rect& r, int x, int y, int w, int h) {
  return x >= r.x && y >= r.y && x + w <= r.x + r.w && y + kFrameTop + h <= r.y + r.h;
}

// The largest whole zoom at which the framed window fits the usable desktop
// of the display (at least 1).
int FitScale(int display) {
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(display, &r) != 0) return 1;
  int scale = 1;
  while (scale < 16 && Fits(r, r.x, r.y, kW * (scale + 1), kH * (scale + 1))) ++scale;
  return scale;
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

struct Where {
  int x, y, scale;
};

// The scale asked for (or the largest that fits), and the saved place only
// where the whole window, at that scale, fits the usable desktop there;
// anywhere else the window is centred. A saved place that no display shows
// any more (a monitor unplugged) is forgotten.
Where PlaceWindow(const WindowOpenArgs& a) {
  int display = a.havePos ? DisplayAt(a.x, a.y) : -1;
  const bool onDisplay = display >= 0;
  if (!onDisplay) display = 0;
  Where w;
  w.scale = a.scale > 0 ? a.scale : FitScale(display);
  SDL_Rect usable;
  const bool keep = onDisplay && SDL_GetDisplayUsableBounds(display, &usable) == 0 &&
                    Fits(usable, a.x, a.y, kW * w.scale, kH * w.scale);
  w.x = keep ? a.x : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  w.y = keep ? a.y : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  return w;
}

// The screen, as large as whole numbers allow, in the middle of the window.
Placement PlaceIn(int w, int h) {
  Placement p;
  p.scale = std::max(1, std::min(w / kW, h / kH));
  p.offX = std::max(0, (w - kW * p.scale) / 2);
  p.offY = std::max(0, (h - kH * p.scale) / 2);
  return p;
}

// One screen row into the surface: scale times wider and taller, in the
// surface's own pixel format.
void PutRow(SDL_Surface* surf, const Placement& p, const uint8_t* rgb, int y) {
  const SDL_PixelFormat* f = surf->format;
  const int bpp = f->BytesPerPixel;
  const int scale = p.scale;
  const int top = p.offY + y * scale;
  if (top + scale > surf->h || p.offX + kW * scale > surf->w) return;
  uint8_t* row = static_cast<uint8_t*>(surf->pixels) + static_cast<size_t>(top) * surf->pitch + p.offX * bpp;
  uint8_t* out = row;
  for (int x = 0; x < kW; ++x) {
    const uint8_t* c = rgb + (static_cast<size_t>(y) * kW + x) * 3;
    const Uint32 v = (static_cast<Uint32>(c[0]) >> f->Rloss) << f->Rshift |
                     (static_cast<Uint32>(c[1]) >> f->Gloss) << f->Gshift |
                     (static_cast<Uint32>(c[2]) >> f->Bloss) << f->Bshift | f->Amask;
    for (int k = 0; k < scale; ++k, out += bpp) {
      if (bpp == 4) std::memcpy(out, &v, 4);
      else if (bpp == 2) {
        const Uint16 v16 = static_cast<Uint16>(v);
        std::memcpy(out, &v16, 2);
      } else {
        std::memcpy(out, &v, static_cast<size_t>(bpp));  // little-endian hosts
      }
    }
  }
  for (int k = 1; k < scale; ++k) std::memcpy(row + static_cast<size_t>(k) * surf->pitch, row, static_cast<size_t>(kW) * scale * bpp);
}

void Release() {
  Sdl& s = S();
  if (s.win) SDL_DestroyWindow(s.win);
  s.win = nullptr;
  SDL_Quit();
}

bool Open(const WindowOpenArgs* a, const char** failure) {
  Sdl& s = S();
  // Ctrl+C and the break keys belong to the program, not to SDL.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window's own surface, as drawn below: without this SDL probes
  // OpenGL with a window and a context of its own at every open, and may
  // put the surface behind a renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A desktop compositor that is switched off for us would flicker the
  // whole desktop at every pass of the loop.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The desktop's window systems only, those the environment names:
  // without one SDL would fall back to drawing off screen, or on the
  // console's frame buffer, and the user would wait for a window that
  // never comes. SDL_VIDEODRIVER still wins.
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  const bool hasX11 = x11 != nullptr && *x11 != '\0';
  // A socket name is looked for in XDG_RUNTIME_DIR; without it the
  // Wayland library only complains on stderr.
  const bool hasWayland = wayland != nullptr && *wayland != '\0' &&
                          (*wayland == '/' || (runtime != nullptr && *runtime != '\0'));
  if (!hasX11 && !hasWayland) {
    std::snprintf(s.failure, sizeof s.failure, "no display to open a window on");
    *failure = s.failure;
    return false;
  }
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, hasX11 && hasWayland ? "x11,wayland" : hasX11 ? "x11" : "wayland",
                          SDL_HINT_DEFAULT);
  HandleXErrors();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *failure = Fail("cannot open a window");
    return false;
  }
  const Where at = PlaceWindow(*a);
  s.win = SDL_CreateWindow(a->title, at.x, at.y, kW * at.scale, kH * at.scale, SDL_WINDOW_RESIZABLE);
  if (s.win == nullptr) {
    *failure = Fail("cannot open a window");
    Release();
    return false;
  }
  SDL_SetWindowMinimumSize(s.win, kW, kH);
  // Each pass opens a new window: it asks for the keyboard, as the one
  // before had it.
  SDL_RaiseWindow(s.win);
  if (SDL_GetWindowSurface(s.win) == nullptr) {
    *failure = Fail("cannot draw in the window");
    Release();
    return false;
  }
  SDL_StartTextInput();
  s.tr = Translator{};
  int w, h;
  SDL_GetWindowSize(s.win, &w, &h);
  s.tr.place = PlaceIn(w, h);
  s.full = true;
  return true;
}

void Close() {
  if (S().win != nullptr) Release();
}

int Events(WindowEvent* out, int cap, int waitMs) {
  Sdl& s = S();
  int n = 0;
  SDL_Event e;
  bool got = SDL_PollEvent(&e) == 1;
  if (!got && waitMs > 0) {
    // On X the wait is on the connection itself: SDL's own wait has every
    // event that arrives during it send a wakeup to the window on a second
    // connection, a request that can reach the server after the window is
    // gone. SDL_PollEvent has read everything the connection had.
    const int fd = WindowEventFd(s.win);
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, waitMs) > 0) got = SDL_PollEvent(&e) == 1;
    } else {
      got = SDL_WaitEventTimeout(&e, waitMs) == 1;
    }
  }
  WindowEvent tmp[3];
  // Stops while there is still room for what one event can bring.
  while (got) {
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          int w, h;
          SDL_GetWindowSize(s.win, &w, &h);
          s.tr.place = PlaceIn(w, h);
          s.full = true;
          break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED: s.full = true; break;
        default: break;
      }
    }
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
  SDL_Surface* surf = SDL_GetWindowSurface(s.win);
  if (surf == nullptr) return;
  const Placement p = s.tr.place;
  if (SDL_MUSTLOCK(surf) && SDL_LockSurface(surf) != 0) return;
  if (s.full) SDL_FillRect(surf, nullptr, SDL_MapRGB(surf->format, 0, 0, 0));
  // Runs of changed rows, each sent as one rectangle.
  int nRects = 0;
  constexpr size_t kRow = kW * 3;
  for (int y = 0; y < kH; ++y) {
    const uint8_t* row = rgb + y * kRow;
    if (!s.full && std::memcmp(row, s.shown + y * kRow, kRow) == 0) continue;
    PutRow(surf, p, rgb, y);
    std::memcpy(s.shown + y * kRow, row, kRow);
    SDL_Rect* last = nRects > 0 ? &s.rects[nRects - 1] : nullptr;
    if (last != nullptr && last->y + last->h == p.offY + y * p.scale) last->h += p.scale;
    else s.rects[nRects++] = SDL_Rect{p.offX, p.offY + y * p.scale, kW * p.scale, p.scale};
  }
  if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
  if (s.full) SDL_UpdateWindowSurface(s.win);
  else if (nRects > 0) SDL_UpdateWindowSurfaceRects(s.win, s.rects, nRects);
  s.full = false;
}

void Warp(int x, int y) {
  Sdl& s = S();
  // Only a pointer that is over the window follows the program; one that
  // is elsewhere on the desktop belongs to the user.
  if ((SDL_GetWindowFlags(s.win) & SDL_WINDOW_MOUSE_FOCUS) == 0) return;
  const Placement& p = s.tr.place;
  // The middle of the screen pixel, so the way back lands on it.
  SDL_WarpMouseInWindow(s.win, p.offX + x * p.scale + p.scale / 2, p.offY + y * p.scale + p.scale / 2);
}

void HostPointer(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

// The frame's corner, not the contents': a window manager puts a new
// window's frame where it is asked to, so the next pass's window lands
// exactly here and the loop does not creep by a title bar each pass.
void Position(int* x, int* y) {
  Sdl& s = S();
  SDL_GetWindowPosition(s.win, x, y);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(s.win, &top, &left, &bottom, &right) == 0) {
    *x -= left;
    *y -= top;
  }
}

int EventFd() { return S().win != nullptr ? WindowEventFd(S().win) : -1; }

constexpr WindowModuleApi kApi{kWindowAbi, Open,    Close,    Events,  Present,    Warp,      HostPointer, Position,
                               EventFd,    TermOpen, TermFeed, TermKey, TermScreen, TermMouse, WindowBell};

}  // namespace

bool WindowBell() { return RingBell(S().win); }

}  // namespace qk::window

extern "C" __attribute__((visibility("default"))) const qk::WindowModuleApi* qk_window_module() {
  return &qk::window::kApi;
}

// Apart from the rest of the module: the window system's headers define
// names (None, Bool, Status) that clash with the program's own.
//
// The window's requests go out on more than one connection (SDL sends its
// wakeups on one of its own), and the server serves connections in any
// order: a request sent while the window still existed can be taken after
// the window's destruction on the other connection. The error that comes
// back says the window is gone, which is what the program asked for, so it
// is no failure. Any other error is reported once on stderr; none ends the
// program, since a window that draws wrongly is better than a loop that
// dies with its commands.
#include "platform/window/module/x_errors.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace qk::window {

namespace {

bool reported = false;

int OnError(Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
  if (!reported) {
    reported = true;
    char text[128] = "";
    XGetErrorText(d, e->error_code, text, sizeof text);
    std::fprintf(stderr, "qk: window: the X server refused request %d: %s\n", e->request_code, text);
  }
  return 0;
}

// A lost connection cannot be gone on with: Xlib ends the process once
// this returns. It says so in words of its own.
int OnIoError(Display*) {
  std::fprintf(stderr, "qk: window: the connection to the X server was lost\n");
  return 0;
}

}  // namespace

void HandleXErrors() {
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnIoError);
}

}  // namespace qk::window

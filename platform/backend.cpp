/*
 * Decides where a pass draws and starts the matching backend. The choice comes from QKDISPLAY or,
 * when that is unset or empty, from the terminals and script at hand. Opening hands the machine to
 * the chosen backend, and closing goes through the hook held in the machine's host. A program that
 * needs its twin for the window must try that before opening, since success replaces the whole
 * process. Failures found here print one line on stderr and give code 2.
 */
#include "platform/backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/tty/tty_backend.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_remote.h"

namespace qk {

namespace {

// Opening /dev/tty fails when the process has no controlling terminal. O_NOCTTY keeps the probe
// from acquiring one.
bool HasControllingTerminal() {
  int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool Current(Display* d) {
  const char* value = std::getenv("QKDISPLAY");
  DisplayHost host{isatty(0) == 1, isatty(1) == 1, false, false};
  if (value == nullptr || *value == '\0') {  // only then does the rest matter
    const char* script = std::getenv("QKINPUT");
    host.script = script != nullptr && *script != '\0';
    // The tests run from cheap to costly, so /dev/tty is opened only when neither the standard
    // streams nor a script settles the choice.
    host.controlling = !(host.stdinIsTty && host.stdoutIsTty) && !host.script && HasControllingTerminal();
  }
  return ChooseDisplay(value, host, d);
}

}  // namespace

// Names must match exactly, so "Headless" is refused and *out stays untouched. A script ranks
// above the controlling terminal, which keeps a scripted pass with redirected output off the
// user's screen.
bool ChooseDisplay(const char* value, const DisplayHost& host, Display* out) {
  if (value == nullptr || *value == '\0') {
    if (host.stdinIsTty && host.stdoutIsTty) *out = Display::Tty;
    else if (host.script) *out = Display::Headless;
    else if (host.controlling) *out = Display::Tty;
    else *out = Display::None;
  } else if (std::strcmp(value, "headless") == 0) *out = Display::Headless;
  else if (std::strcmp(value, "tty") == 0) *out = Display::Tty;
  else if (std::strcmp(value, "window") == 0) *out = Display::Window;
  else return false;
  return true;
}

int BackendOpen(Machine& m) {
  Display d;
  if (!Current(&d)) {
    // getenv cannot give null here, because an unset or empty value always yields a choice.
    std::fprintf(stderr, "qk: QKDISPLAY=%s is not a display; use headless, tty or window\n", std::getenv("QKDISPLAY"));
    return 2;
  }
  switch (d) {
    case Display::Headless: return HeadlessBackendOpen(m);
    case Display::Tty: return TtyBackendOpen(m);
    case Display::Window: return WindowBackendOpen(m);
    case Display::None:
      std::fputs("qk: no terminal to draw the menu on: set QKDISPLAY=headless (with an event script in QKINPUT) "
                 "or QKDISPLAY=window\n", stderr);
      return 2;
  }
  return 2;
}

int HandWindowToTwin(const char* twin, char* const* argv, char* const* envp) {
  // Only QKDISPLAY=window chooses the window: no need to ask the terminal.
  const char* display = std::getenv("QKDISPLAY");
  if (display == nullptr || std::strcmp(display, "window") != 0) return -1;
  // A pass inside qk's window loads no SDL: the window is qk's.
  if (LoopWindowApi() != nullptr) return -1;
  char path[4096];
  // readlink adds no NUL, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) path[n] = '\0';
  char* slash = n > 0 ? std::strrchr(path, '/') : nullptr;
  // This is the space after the last slash, NUL included. For /opt/qk/qk it is 4096 - 8 = 4088, so
  // a twin name may have up to 4087 characters.
  size_t room = slash != nullptr ? sizeof path - static_cast<size_t>(slash + 1 - path) : 0;
  if (slash == nullptr || std::strlen(twin) >= room) {
    std::fprintf(stderr, "qk: no window: cannot find the program's folder; use QKDISPLAY=tty\n");
    return 2;
  }
  std::memcpy(slash + 1, twin, std::strlen(twin) + 1);
  // execve returns only on failure, so what follows is the error path.
  execve(path, argv, envp);
  std::fprintf(stderr, "qk: no window: cannot start %s: %s; use QKDISPLAY=tty\n", path, std::strerror(errno));
  return 2;
}

void BackendClose(Machine& m) {
  // The backend that opened says how it closes: nothing is guessed again
  // from an environment the pass may have changed.
  if (m.host.close != nullptr) m.host.close(m);
}

}  // namespace qk

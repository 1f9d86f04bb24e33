/*
 * Runs an X server as a child process and works on it from outside. The constructor forks Xvfb and
 * reads the display number it reports over a pipe; that name then goes into the DISPLAY of the
 * xdotool and xwd commands, while Close talks to the server through Xlib itself. A screenshot
 * passes through a dump file to CropXwd, which fills the same packed RGB layout as ReadScreenPng,
 * so pixels from both can be compared directly. Both readers report failure by leaving ok false.
 */
#include "tests/support/xvfb.h"

#if defined(QK_HAVE_RENDER) && __has_include(<X11/Xlib.h>)
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

// Last: its macros (None, Bool, Status) would reach into the headers above.
#include <X11/Xlib.h>

namespace qk::test {

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A close sent to a window that is gone by then is refused by the server;
// Xlib's own handler would end the test process for it.
bool closeRefused = false;
int OnCloseError(Display*, XErrorEvent*) {
  closeRefused = true;
  return 0;
}

}  // namespace

bool HaveTool(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

Rgb ReadScreenPng(const std::string& path) {
  Rgb out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  // The size is checked before the buffer is allocated. Leaving here skips png_image_finish_read,
  // so the image must be freed by hand.
  if (image.width != kScreenW || image.height != kScreenH) {
    png_image_free(&image);
    return out;
  }
  out.px.resize(PNG_IMAGE_SIZE(image));
  out.w = kScreenW;
  out.h = kScreenH;
  // Row stride 0 means packed rows, 640 * 3 = 1920 bytes each. The size is already set when
  // decoding fails, so callers must go by ok.
  out.ok = png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr) != 0;
  return out;
}

Rgb CropXwd(const std::string& data, int left, int top, int w, int h) {
  Rgb out;
  // Covers the header fields read below, the last of which ends at byte 80.
  if (data.size() < 100) return out;
  const uint8_t* d = reinterpret_cast<const uint8_t*>(data.data());
  uint32_t headerSize = Be32(d), format = Be32(d + 8), width = Be32(d + 16), height = Be32(d + 20);
  uint32_t byteOrder = Be32(d + 28), bpp = Be32(d + 44), bytesPerLine = Be32(d + 48);
  uint32_t redMask = Be32(d + 56), greenMask = Be32(d + 60), blueMask = Be32(d + 64), ncolors = Be32(d + 76);
  if (format != 2 || (bpp != 24 && bpp != 32) || bytesPerLine < width * (bpp / 8) || redMask != 0xFF0000 ||
      greenMask != 0xFF00 || blueMask != 0xFF)
    return out;
  // Pixels start after the header and the colour table of 12 bytes an entry: a 104-byte header
  // with 256 colours gives 104 + 3072 = 3176.
  size_t base = headerSize + size_t(ncolors) * 12;
  if (left < 0 || top < 0 || left + w > int(width) || top + h > int(height) ||
      data.size() < base + size_t(bytesPerLine) * height)
    return out;
  out.px.resize(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = d + base + size_t(top + y) * bytesPerLine + size_t(left + x) * (bpp / 8);
      // Byte order 0 puts blue first: the bytes 33 22 11 give 0x112233. In the other order a
      // 32-bit pixel leads with an unused byte, masked off here, and a 24-bit one starts with red.
      uint32_t v = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                   : bpp == 32   ? Be32(p) & 0xFFFFFF
                                 : uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      uint8_t* o = &out.px[(size_t(y) * w + x) * 3];
      o[0] = uint8_t(v >> 16);
      o[1] = uint8_t(v >> 8);
      o[2] = uint8_t(v);
    }
  out.w = w;
  out.h = h;
  out.ok = true;
  return out;
}

Xvfb::Xvfb(const std::string& screen) {
  if (!HaveTool("Xvfb")) return;
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ < 0) return;
  if (pid_ == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::string fd = std::to_string(fds[1]);
    // The pipe's write end stays open across the exec, and Xvfb gets its number as the -displayfd
    // argument.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // Reached only if the exec fails. _exit keeps the child from running the test process's exit
    // handlers.
    _exit(127);
  }
  // While the parent held its own write end, a child that died early would never give the read
  // below an end of file.
  close(fds[1]);
  char buf[32] = {};
  ssize_t got = 0;
  // The number may arrive in pieces, so reading goes on to the newline. buf starts zeroed and its
  // last byte is never filled, so strchr stays inside it. Without a newline display_ stays empty
  // and ok() is false.
  while (got < static_cast<ssize_t>(sizeof buf) - 1) {
    ssize_t r = read(fds[0], buf + got, sizeof buf - 1 - got);
    if (r <= 0 || std::strchr(buf, '\n')) break;
    got += r;
  }
  close(fds[0]);
  // Appended, not ":" + std::string(...): GCC 12 at -O2 warns falsely there
  // (-Wrestrict in char_traits.h, GCC bug 105651).
  if (std::strchr(buf, '\n') != nullptr) display_ = std::string(":").append(buf, std::strcspn(buf, "\n"));
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Waits for the server to end, leaving no zombie.
    waitpid(pid_, nullptr, 0);
  }
}

void Xvfb::Xdo(const std::string& args) const {
  RunUnchecked("DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1");
}

std::vector<unsigned long> Xvfb::Windows(const std::string& title) const {
  std::vector<unsigned long> ids;
  // xdotool takes the name as a pattern that may match anywhere in a title; the anchors rule out
  // longer titles.
  FILE* p = popen(("DISPLAY=" + display_ + " xdotool search --name " + ShellQuote("^" + title + "$") + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return ids;
  unsigned long id;
  while (std::fscanf(p, "%lu", &id) == 1) ids.push_back(id);
  pclose(p);
  return ids;
}

Rgb Xvfb::Shot(const std::string& dir, int left, int top, int w, int h) const {
  std::string path = dir + "/shot.xwd";
  // If xwd writes nothing, the dump is too short for CropXwd and the result has ok false.
  RunUnchecked("DISPLAY=" + display_ + " xwd -root -silent >" + ShellQuote(path) + " 2>/dev/null");
  return CropXwd(ReadFile(path), left, top, w, h);
}

bool Xvfb::Close(unsigned long win) const {
  // Xlib is loaded at run time, so the tests do not link it.
  void* x = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x == nullptr) return false;
  auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(x, "XOpenDisplay"));
  auto atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x, "XInternAtom"));
  auto send = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x, "XSendEvent"));
  auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x, "XSync"));
  auto close = reinterpret_cast<int (*)(Display*)>(dlsym(x, "XCloseDisplay"));
  using Handler = int (*)(Display*, XErrorEvent*);
  auto handle = reinterpret_cast<Handler (*)(Handler)>(dlsym(x, "XSetErrorHandler"));
  bool ok = false;
  if (open && atom && send && sync && close && handle) {
    closeRefused = false;
    // The error handler belongs to the whole process, so the former one is kept and put back
    // below, before the library is unloaded.
    Handler before = handle(OnCloseError);
    if (Display* d = open(display_.c_str())) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = win;
      ev.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", False));
      ev.xclient.data.l[1] = CurrentTime;
      // A nonzero result says only that the event was queued, not that the window still exists.
      ok = send(d, win, False, NoEventMask, &ev) != 0;
      // Waits until the server has handled the event. A refusal reaches OnCloseError during this
      // call, so closeRefused may be read only afterwards.
      sync(d, False);
      ok = ok && !closeRefused;
      close(d);
    }
    handle(before);
  }
  dlclose(x);
  return ok;
}

}  // namespace qk::test
#endif

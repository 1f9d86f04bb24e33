// qk_exe with QKDISPLAY=window on an X server of its own (Xvfb): what the
// window shows is, pixel for pixel at scale 1, the screen the headless
// display writes as PNG for the same state; keys and the mouse synthesised
// with xdotool act as the same events of a headless script.
#if defined(QK_HAVE_WINDOW) && defined(QK_HAVE_RENDER) && defined(QK_HAVE_BATCH) && __has_include(<X11/Xlib.h>)
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch.h"
#include "platform/render/render.h"
#include "tests/support/shell.h"

// Last: its macros (None, Bool, Status) would reach into the headers above.
#include <X11/Xlib.h>

#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kW = 640, kH = 400;
// Where the window is asked to open, through the kept place.
constexpr int kWinX = 40, kWinY = 30;

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool Have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Rgb {
  std::vector<uint8_t> px;  // kW x kH x 3
  bool ok = false;
};

Rgb ReadPng(const std::string& path) {
  Rgb out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  if (image.width != kW || image.height != kH) {
    png_image_free(&image);
    return out;
  }
  out.px.resize(PNG_IMAGE_SIZE(image));
  out.ok = png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr) != 0;
  return out;
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The part of an xwd dump of the root window (ZPixmap, 8-bit channels, 24
// or 32 bits a pixel) that the window covers.
Rgb CropXwd(const std::string& data, int left, int top, int w, int h) {
  Rgb out;
  if (data.size() < 100) return out;
  const uint8_t* d = reinterpret_cast<const uint8_t*>(data.data());
  uint32_t headerSize = Be32(d), format = Be32(d + 8), width = Be32(d + 16), height = Be32(d + 20);
  uint32_t byteOrder = Be32(d + 28), bpp = Be32(d + 44), bytesPerLine = Be32(d + 48);
  uint32_t redMask = Be32(d + 56), greenMask = Be32(d + 60), blueMask = Be32(d + 64), ncolors = Be32(d + 76);
  if (format != 2 || (bpp != 24 && bpp != 32) || bytesPerLine < width * (bpp / 8) || redMask != 0xFF0000 || greenMask != 0xFF00 || blueMask != 0xFF) return out;
  size_t base = headerSize + size_t(ncolors) * 12;
  if (left + w > int(width) || top + h > int(height) || data.size() < base + size_t(bytesPerLine) * height) return out;
  out.px.resize(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = d + base + size_t(top + y) * bytesPerLine + size_t(left + x) * (bpp / 8);
      uint32_t v = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                   : bpp == 32   ? Be32(p) & 0xFFFFFF
                                 : uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      uint8_t* o = &out.px[(size_t(y) * w + x) * 3];
      o[0] = uint8_t(v >> 16);
      o[1] = uint8_t(v >> 8);
      o[2] = uint8_t(v);
    }
  out.ok = true;
  return out;
}

// What a window manager sends when the user closes a window: the
// WM_DELETE_WINDOW request. Xlib is loaded at run time, so the tests do not
// link it.
bool CloseWindow(const std::string& display, unsigned long win) {
  void* x = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x == nullptr) return false;
  auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(x, "XOpenDisplay"));
  auto atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x, "XInternAtom"));
  auto send = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x, "XSendEvent"));
  auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x, "XSync"));
  auto close = reinterpret_cast<int (*)(Display*)>(dlsym(x, "XCloseDisplay"));
  bool ok = false;
  if (open && atom && send && sync && close) {
    if (Display* d = open(display.c_str())) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = win;
      ev.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", False));
      ev.xclient.data.l[1] = CurrentTime;
      ok = send(d, win, False, NoEventMask, &ev) != 0;
      sync(d, False);
      close(d);
    }
  }
  dlclose(x);
  return ok;
}

// A rectangle the comparison leaves out, both ends included.
struct Box {
  int x0, y0, x1, y1;
};

// Window pixels (a, scale times the screen's) that differ from the screen
// pixel (b) they show.
int Differences(const Rgb& a, const Rgb& b, int scale, const std::vector<Box>& skip, std::string* first) {
  int n = 0;
  for (int y = 0; y < kH * scale; ++y)
    for (int x = 0; x < kW * scale; ++x) {
      const int sx = x / scale, sy = y / scale;
      bool skipped = false;
      for (const Box& s : skip) skipped = skipped || (sx >= s.x0 && sx <= s.x1 && sy >= s.y0 && sy <= s.y1);
      if (skipped) continue;
      size_t i = (size_t(y) * kW * scale + x) * 3, j = (size_t(sy) * kW + sx) * 3;
      if (std::memcmp(&a.px[i], &b.px[j], 3) == 0) continue;
      if (n++ == 0 && first)
        *first = "first at " + std::to_string(x) + "," + std::to_string(y) + ": window " + std::to_string(a.px[i]) +
                 "/" + std::to_string(a.px[i + 1]) + "/" + std::to_string(a.px[i + 2]) + ", headless " +
                 std::to_string(b.px[j]) + "/" + std::to_string(b.px[j + 1]) + "/" + std::to_string(b.px[j + 2]);
    }
  return n;
}

// One step of a session, as a headless script line and as what a person
// does at the window.
struct Step {
  std::string script;  // the headless event
  std::string xdo;     // xdotool arguments ("" for none)
};

class WindowXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(Have("xdotool")) << "xdotool is missing (tools/deps.sh installs it)";
    ASSERT_TRUE(Have("xwd")) << "xwd is missing (x11-apps; tools/deps.sh installs it)";
    dir_ = temp_.path();
    ASSERT_EQ(std::system(("mkdir -p " + Quote(dir_ + "/a") + " " + Quote(dir_ + "/snap") + " " +
                           Quote(dir_ + "/state/qk") + " " + Quote(dir_ + "/home"))
                              .c_str()),
              0);
    static uint8_t lib[65536];
    size_t n = qk::StarterLibrary(lib, sizeof lib);
    ASSERT_GT(n, 0u);
    std::ofstream(dir_ + "/a/MENU.LB", std::ios::binary).write(reinterpret_cast<const char*>(lib), n);
    StartX();
  }

  void TearDown() override {
    StopProgram();
    if (xpid_ > 0) {
      kill(xpid_, SIGTERM);
      waitpid(xpid_, nullptr, 0);
    }
  }

  // An X server on a display number it picks itself.
  void StartX() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xpid_ = fork();
    ASSERT_GE(xpid_, 0);
    if (xpid_ == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof buf) - 1) {
      ssize_t r = read(fds[0], buf + got, sizeof buf - 1 - got);
      if (r <= 0 || std::strchr(buf, '\n')) break;
      got += r;
    }
    close(fds[0]);
    ASSERT_NE(std::strchr(buf, '\n'), nullptr) << "Xvfb did not start";
    display_ = ":" + std::string(buf, std::strcspn(buf, "\n"));
  }

  std::string Env(const char* display) const {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("env -i PATH=/usr/bin:/bin ") + (asan ? "ASAN_OPTIONS=" + Quote(asan) + " " : "") +
           "HOME=" + Quote(dir_ + "/home") + " XDG_STATE_HOME=" +
           Quote(dir_ + "/state") + " QKDRIVE_A=" + Quote(dir_ + "/a") +
           " QKLIB='A:\\MENU.LB' QKTMP='A:\\' QKCLOCK=2026-01-02T03:04:05 QKDISPLAY=" + display + " ";
  }

  // The headless display's view of a session: NAME-0 before the first
  // step and NAME-i after step i (PNG and state), up to the end of the
  // pass; how many screens it wrote, and the exit code when the pass ended
  // before the last one (-1 when it did not).
  struct HeadlessRun {
    size_t screens;
    int exitCode;
  };
  HeadlessRun Headless(const std::vector<Step>& steps, const std::string& name) {
    // The headless display applies an event after two polls that found
    // nothing, which may fall in the middle of a round of the program's
    // loop; the window's program runs on at once. One more event that
    // changes nothing lets the headless program finish that round too.
    std::string script = "wait 0\nsnap " + name + "-0\n";
    for (size_t i = 0; i < steps.size(); ++i)
      script += steps[i].script + "\nwait 0\nsnap " + name + "-" + std::to_string(i + 1) + "\n";
    std::ofstream(dir_ + "/script") << script;
    std::string cmd = "cd " + Quote(dir_) + " && " + Env("headless") + "QKMOUSE=1 QKINPUT=script QKSNAP=snap " +
                      Quote(QK_EXE_PATH) + " </dev/null >/dev/null 2>headless.err";
    int rc = std::system(cmd.c_str());
    rc = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    HeadlessRun r{0, -1};
    while (r.screens <= steps.size() && ReadPng(dir_ + "/snap/" + name + "-" + std::to_string(r.screens) + ".png").ok)
      ++r.screens;
    if (Slurp(dir_ + "/headless.err").find("input script ended") == std::string::npos) r.exitCode = rc;
    else EXPECT_EQ(r.screens, steps.size() + 1) << Slurp(dir_ + "/headless.err");
    return r;
  }

  // Starts the window display in the background; the host pointer waits
  // outside the window so only the steps move the program's pointer.
  void StartProgram() {
    std::ofstream(dir_ + "/state/qk/window") << kWinX << " " << kWinY << "\n";
    Xdo("mousemove 1590 990");
    std::remove((dir_ + "/window.code").c_str());
    std::remove((dir_ + "/pid").c_str());
    std::string run = "echo $$ >pid; exec " + Env("window") + "DISPLAY=" + display_ + " QKSCALE=" +
                      std::to_string(scale_) + " " + Quote(QK_EXE_PATH);
    std::string cmd = "cd " + Quote(dir_) + " && (sh -c " + Quote(run) +
                      " </dev/null >window.out 2>window.err; echo $? >window.code) &";
    ASSERT_EQ(std::system(("sh -c " + Quote(cmd)).c_str()), 0);
    running_ = true;
    // The window is there once X knows it by its title.
    auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
      if (SearchOk()) return;
      if (!Slurp(dir_ + "/window.code").empty()) break;
      Sleep(50);
    }
    FAIL() << "no window: " << Slurp(dir_ + "/window.err");
  }

  bool SearchOk() {
    return std::system(("DISPLAY=" + display_ + " xdotool search --name '^QK$' >" + Quote(dir_ + "/winid") +
                        " 2>/dev/null")
                           .c_str()) == 0;
  }

  void Xdo(const std::string& args) {
    qk::RunUnchecked("DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1");
  }

  // Waits for the program's own end; its exit code, or -1.
  int WaitExit(int seconds) {
    auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
      std::string code = Slurp(dir_ + "/window.code");
      if (!code.empty()) {
        running_ = false;
        return std::stoi(code);
      }
      Sleep(50);
    }
    return -1;
  }

  void StopProgram() {
    if (!running_) return;
    // The program's own pid: the shell that wrote it became the program.
    std::string pid = Slurp(dir_ + "/pid");
    if (!pid.empty()) kill(static_cast<pid_t>(std::stoi(pid)), SIGTERM);
    WaitExit(5);
    running_ = false;
  }

  Rgb Shot() {
    std::string path = dir_ + "/shot.xwd";
    qk::RunUnchecked("DISPLAY=" + display_ + " xwd -root -silent >" + Quote(path) + " 2>/dev/null");
    return CropXwd(Slurp(path), kWinX, kWinY, kW * scale_, kH * scale_);
  }

  // The window must come to show the expected picture (the program runs
  // on its own time, and the cursor blinks) within a few seconds.
  void ExpectWindowShows(const Rgb& want, const std::vector<Box>& skip, const std::string& what) {
    auto until = Clock::now() + std::chrono::seconds(10);
    std::string first;
    int diff = -1;
    Rgb got;
    while (Clock::now() < until) {
      got = Shot();
      if (got.ok && (diff = Differences(got, want, scale_, skip, &first)) == 0) return;
      Sleep(40);
    }
    if (got.ok && scale_ == 1) qk::WriteRgbPng(got.px.data(), (dir_ + "/window-last.png").c_str());
    ADD_FAILURE() << what << ": " << (got.ok ? std::to_string(diff) + " pixels differ, " + first : "no screenshot")
                  << "; stderr: " << Slurp(dir_ + "/window.err");
  }

  // What is left out of a comparison: the time on rows 0 and 1 (the
  // window's clock runs in real time), and the pointer, which the headless
  // PNG does not draw.
  std::vector<Box> Unsteady(const std::string& name) {
    std::vector<Box> skip{{71 * 8, 0, 79 * 8 - 1, 31}};
    std::istringstream state(Slurp(dir_ + "/snap/" + name + ".state"));
    std::string key;
    int px = -1, py = -1, shown = 0;
    while (state >> key) {
      if (key == "pointer") state >> px >> py;
      else if (key == "pointer-shown") state >> shown;
      else std::getline(state, key);
    }
    if (shown) skip.push_back({px, py, px + 15, py + 15});
    pointer_ = shown ? Box{px, py, px + 15, py + 15} : Box{-1, -1, -1, -1};
    return skip;
  }

  // A session run both ways: after every step the window must come to
  // show the screen the script shows there, and end the pass where the
  // script's pass ends, with its exit code.
  void Compare(const std::vector<Step>& steps, const std::string& name) {
    HeadlessRun r = Headless(steps, name);
    if (HasFailure()) return;
    ASSERT_GT(r.screens, 0u) << "no first screen: " << Slurp(dir_ + "/headless.err");
    StartProgram();
    if (HasFailure()) return;
    Rgb want;
    for (size_t i = 0; i <= steps.size(); ++i) {
      if (i > 0) Xdo(steps[i - 1].xdo);
      if (i >= r.screens) {
        EXPECT_EQ(WaitExit(10), r.exitCode) << name << ": the headless pass ended at step " << i
                                           << "; stderr: " << Slurp(dir_ + "/window.err");
        return;
      }
      const std::string snap = name + "-" + std::to_string(i);
      want = ReadPng(dir_ + "/snap/" + snap + ".png");
      ExpectWindowShows(want, Unsteady(snap), snap);
      if (HasFailure()) return;
    }
    if (pointer_.x0 >= 0) {
      // The pointer is drawn where the driver has it.
      Rgb a = Shot(), &b = want;
      int inside = 0;
      for (int y = pointer_.y0; a.ok && y <= std::min(pointer_.y1, kH - 1); ++y)
        for (int x = pointer_.x0; x <= std::min(pointer_.x1, kW - 1); ++x) {
          size_t i = (size_t(y * scale_) * kW * scale_ + x * scale_) * 3, j = (size_t(y) * kW + x) * 3;
          inside += std::memcmp(&a.px[i], &b.px[j], 3) != 0;
        }
      EXPECT_GT(inside, 0) << "no pointer drawn at " << pointer_.x0 << "," << pointer_.y0;
    }
  }

  // The window's screen pixel x, y as a root position for xdotool.
  std::string At(int x, int y) const {
    return "mousemove " + std::to_string(kWinX + x * scale_) + " " + std::to_string(kWinY + y * scale_);
  }

  bool MenuShown(const std::string& name) {
    // The menu's help row carries the page-edit keys.
    return Slurp(dir_ + "/snap/" + name + ".txt").find("[;]") != std::string::npos;
  }

  qk::test::TempDir temp_{"qkxvfb"};
  std::string dir_, display_;
  pid_t xpid_ = -1;
  bool running_ = false;
  int scale_ = 1;
  Box pointer_{-1, -1, -1, -1};
};

// The first screen the program settles on, whatever it is, looks the same
// in the window as in the headless PNG, and so does what ESC leads to.
TEST_F(WindowXvfb, FirstScreenAndEscAsInTheHeadlessScript) {
  Compare({}, "first");
  StopProgram();
  Compare({{"key ESC", "key Escape"}}, "esc");
}

// QKSCALE=2: every screen pixel a 2 x 2 square, and the pointer in the
// screen's own pixels.
TEST_F(WindowXvfb, ScaledWindowShowsTheSameScreen) {
  scale_ = 2;
  Compare({}, "scaled");
  StopProgram();
  Compare({{"mouse 200 100 0", At(200, 100)}}, "scaledpointer");
}

// Closing the window asks the program to end as ESC does; a second close
// ends the pass whatever the program does. The window's place is kept.
TEST_F(WindowXvfb, ClosingEndsThePassAndKeepsThePlace) {
  StartProgram();
  if (HasFailure()) return;
  Xdo("search --name '^QK$' windowmove 100 60");
  Sleep(300);
  unsigned long win = std::stoul(Slurp(dir_ + "/winid").empty() ? "0" : Slurp(dir_ + "/winid"));
  ASSERT_NE(win, 0u);
  ASSERT_TRUE(CloseWindow(display_, win));
  int code = WaitExit(3);
  if (code < 0) {
    ASSERT_TRUE(CloseWindow(display_, win));
    code = WaitExit(5);
  }
  EXPECT_EQ(code, 1) << Slurp(dir_ + "/window.err");
  EXPECT_EQ(Slurp(dir_ + "/state/qk/window"), "100 60\n");
}

// Sessions on the menu: SHIFT held shows the SHIFT labels, a drag moves the
// selection, a click on a tab changes the page. Each ends on the same
// screen as the same events in a headless script.
TEST_F(WindowXvfb, MenuInputActsAsInTheHeadlessScript) {
  Headless({}, "probe");
  if (HasFailure()) return;
  if (!MenuShown("probe-0")) GTEST_SKIP() << "the menu does not come up yet";
  struct Session {
    const char* name;
    std::vector<Step> steps;
  } sessions[] = {
      {"keys", {{"key DOWN", "key Down"}, {"key DOWN", "key Down"}, {"key F3", "key F3"}}},
      {"shift", {{"shift down", "keydown shift"}}},
      {"drag",
       {{"mouse 300 88 0", At(300, 88)},
        {"mouse 300 88 1", "mousedown 1"},
        {"mouse 300 136 1", At(300, 136)},
        {"mouse 300 168 1", At(300, 168)},
        {"mouse 300 168 0", "mouseup 1"}}},
      {"tab", {{"mouse 150 390 0", At(150, 390)}, {"mouse 150 390 1", "mousedown 1"},
               {"mouse 150 390 0", "mouseup 1"}}},
  };
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.name);
    Compare(s.steps, s.name);
    Xdo("keyup shift");
    StopProgram();
  }
}

}  // namespace
#endif

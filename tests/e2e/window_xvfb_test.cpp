// qk_exe with QKDISPLAY=window on an X server of its own (Xvfb): what the
// window shows is, pixel for pixel at scale 1, the screen the headless
// display writes as PNG for the same state; keys and the mouse synthesised
// with xdotool act as the same events of a headless script.
#if defined(QK_HAVE_WINDOW) && defined(QK_HAVE_RENDER) && defined(QK_HAVE_BATCH) && __has_include(<X11/Xlib.h>)
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch.h"
#include "platform/render/render.h"
#include "tests/support/files.h"
#include "tests/support/require.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
using qk::test::HaveTool;
using qk::test::ReadFile;
using qk::test::ReadScreenPng;
using qk::test::Rgb;
using qk::test::ShellQuote;

constexpr int kW = 640, kH = 400;
// Where the window is asked to open, through the kept place.
constexpr int kWinX = 40, kWinY = 30;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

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
    QK_REQUIRE(HaveTool("Xvfb"), "Xvfb", "xvfb");
    QK_REQUIRE(HaveTool("xdotool"), "xdotool", "xdotool");
    QK_REQUIRE(HaveTool("xwd"), "xwd", "x11-apps");
    dir_ = temp_.path();
    ASSERT_EQ(std::system(("mkdir -p " + ShellQuote(dir_ + "/a") + " " + ShellQuote(dir_ + "/snap") + " " +
                           ShellQuote(dir_ + "/state/qk") + " " + ShellQuote(dir_ + "/home"))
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
    x_.reset();
  }

  // Another screen size for the rest of the test: a new X server.
  void UseScreen(const std::string& size) {
    StopProgram();
    x_.reset();
    screen_ = size + "x24";
    StartX();
  }

  // An X server on a display number it picks itself.
  void StartX() {
    x_ = std::make_unique<qk::test::Xvfb>(screen_);
    ASSERT_TRUE(x_->ok()) << "Xvfb did not start";
  }

  std::string Env(const char* display) const {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("env -i PATH=/usr/bin:/bin LANGUAGE=ja ") + (asan ? "ASAN_OPTIONS=" + ShellQuote(asan) + " " : "") +
           "HOME=" + ShellQuote(dir_ + "/home") + " XDG_STATE_HOME=" +
           ShellQuote(dir_ + "/state") + " QKDRIVE_A=" + ShellQuote(dir_ + "/a") +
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
    std::string cmd = "cd " + ShellQuote(dir_) + " && " + Env("headless") + "QKMOUSE=1 QKINPUT=script QKSNAP=snap " +
                      ShellQuote(QK_EXE_PATH) + " </dev/null >/dev/null 2>headless.err";
    int rc = std::system(cmd.c_str());
    rc = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    HeadlessRun r{0, -1};
    while (r.screens <= steps.size() &&
           ReadScreenPng(dir_ + "/snap/" + name + "-" + std::to_string(r.screens) + ".png").ok)
      ++r.screens;
    if (ReadFile(dir_ + "/headless.err").find("input script ended") == std::string::npos) r.exitCode = rc;
    else EXPECT_EQ(r.screens, steps.size() + 1) << ReadFile(dir_ + "/headless.err");
    return r;
  }

  // Starts the window display in the background; the host pointer waits
  // outside the window so only the steps move the program's pointer.
  void StartProgram() {
    std::remove((dir_ + "/state/qk/window").c_str());
    if (!savedPlace_.empty()) std::ofstream(dir_ + "/state/qk/window") << savedPlace_ << "\n";
    Xdo("mousemove 1590 990");
    std::remove((dir_ + "/window.code").c_str());
    std::remove((dir_ + "/pid").c_str());
    std::string run = "echo $$ >pid; exec " + Env("window") + "DISPLAY=" + x_->display() +
                      (scale_ > 0 ? " QKSCALE=" + std::to_string(scale_) : std::string()) + " " +
                      ShellQuote(QK_EXE_PATH);
    std::string cmd = "cd " + ShellQuote(dir_) + " && (sh -c " + ShellQuote(run) +
                      " </dev/null >window.out 2>window.err; echo $? >window.code) &";
    ASSERT_EQ(std::system(("sh -c " + ShellQuote(cmd)).c_str()), 0);
    running_ = true;
    // The window is there once X knows it by its title.
    auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
      if (SearchOk()) return;
      if (!ReadFile(dir_ + "/window.code").empty()) break;
      Sleep(50);
    }
    FAIL() << "no window: " << ReadFile(dir_ + "/window.err");
  }

  bool SearchOk() {
    return std::system(("DISPLAY=" + x_->display() + " xdotool search --name '^QK$' >" + ShellQuote(dir_ + "/winid") +
                        " 2>/dev/null")
                           .c_str()) == 0;
  }

  void Xdo(const std::string& args) { x_->Xdo(args); }

  // Waits for the program's own end; its exit code, or -1.
  int WaitExit(int seconds) {
    auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
      std::string code = ReadFile(dir_ + "/window.code");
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
    std::string pid = ReadFile(dir_ + "/pid");
    if (!pid.empty()) kill(static_cast<pid_t>(std::stoi(pid)), SIGTERM);
    WaitExit(5);
    running_ = false;
  }

  Rgb Shot() { return x_->Shot(dir_, kWinX, kWinY, kW * scale_, kH * scale_); }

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
                  << "; stderr: " << ReadFile(dir_ + "/window.err");
  }

  // What is left out of a comparison: the time on rows 0 and 1 (the
  // window's clock runs in real time), and the pointer, which the headless
  // PNG does not draw.
  std::vector<Box> Unsteady(const std::string& name) {
    std::vector<Box> skip{{71 * 8, 0, 79 * 8 - 1, 31}};
    std::istringstream state(ReadFile(dir_ + "/snap/" + name + ".state"));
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
    ASSERT_GT(r.screens, 0u) << "no first screen: " << ReadFile(dir_ + "/headless.err");
    StartProgram();
    if (HasFailure()) return;
    Rgb want;
    for (size_t i = 0; i <= steps.size(); ++i) {
      if (i > 0) Xdo(steps[i - 1].xdo);
      if (i >= r.screens) {
        EXPECT_EQ(WaitExit(10), r.exitCode) << name << ": the headless pass ended at step " << i
                                           << "; stderr: " << ReadFile(dir_ + "/window.err");
        return;
      }
      const std::string snap = name + "-" + std::to_string(i);
      want = ReadScreenPng(dir_ + "/snap/" + snap + ".png");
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
    return ReadFile(dir_ + "/snap/" + name + ".txt").find("[;]") != std::string::npos;
  }

  // The window's place and size on the root window (no window manager
  // runs: the window is where it was put), "x y w h".
  std::string Geometry() {
    std::string out = dir_ + "/geometry";
    qk::RunUnchecked("DISPLAY=" + x_->display() + " xdotool search --name '^QK$' getwindowgeometry --shell >" +
                     ShellQuote(out) + " 2>/dev/null");
    std::istringstream in(ReadFile(out));
    std::string x, y, w, h;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("X=", 0) == 0) x = line.substr(2);
      else if (line.rfind("Y=", 0) == 0) y = line.substr(2);
      else if (line.rfind("WIDTH=", 0) == 0) w = line.substr(6);
      else if (line.rfind("HEIGHT=", 0) == 0) h = line.substr(7);
    }
    return x + " " + y + " " + w + " " + h;
  }

  qk::test::TempDir temp_{"qkxvfb"};
  std::unique_ptr<qk::test::Xvfb> x_;
  std::string dir_;
  std::string screen_ = "1600x1000x24";
  std::string savedPlace_ = std::to_string(kWinX) + " " + std::to_string(kWinY);  // "" for none
  bool running_ = false;
  int scale_ = 1;  // QKSCALE; 0 leaves it unset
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
  // Moved on the server: the program's notice of it is queued before the
  // close that follows.
  for (int i = 0; i < 250 && Geometry().rfind("100 60 ", 0) != 0; ++i) Sleep(40);
  ASSERT_EQ(Geometry().rfind("100 60 ", 0), 0u) << Geometry();
  unsigned long win = std::stoul(ReadFile(dir_ + "/winid").empty() ? "0" : ReadFile(dir_ + "/winid"));
  ASSERT_NE(win, 0u);
  ASSERT_TRUE(x_->Close(win));
  int code = WaitExit(3);
  if (code < 0) {
    x_->Close(win);  // refused when the window went meanwhile
    code = WaitExit(5);
  }
  EXPECT_EQ(code, 1) << ReadFile(dir_ + "/window.err");
  EXPECT_EQ(ReadFile(dir_ + "/state/qk/window"), "100 60\n");
}

// The default scale is the largest whose window, with a title bar, fits
// the desktop; the saved place is taken only where the whole window fits
// there at the scale of this pass, else the window is centred.
TEST_F(WindowXvfb, PlaceAndDefaultScaleFitTheDesktop) {
  struct Case {
    const char* screen;
    int scale;          // QKSCALE, 0 for the default
    const char* saved;  // the kept place, "" for none
    const char* geometry;
  } const cases[] = {
      {"1280x1024", 0, "", "0 112 1280 800"},
      {"1280x1024", 0, "100 60", "0 112 1280 800"},    // would reach past the right edge
      {"1280x1024", 1, "100 60", "100 60 640 400"},
      {"1280x1024", 2, "100 60", "0 112 1280 800"},    // a scale-1 place, a scale-2 window
      {"1280x1024", 1, "900 700", "320 312 640 400"},  // partly off the screen
      {"1280x1024", 1, "-5 60", "320 312 640 400"},
      {"1920x1080", 0, "", "320 140 1280 800"},
      {"1920x1080", 0, "600 200", "600 200 1280 800"},
      {"1920x1080", 3, "", "0 -60 1920 1200"},         // asked for: larger than the desktop, centred
  };
  std::string screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " scale " + std::to_string(c.scale) + " saved '" + c.saved + "'");
    if (screen != c.screen) UseScreen(screen = c.screen);
    scale_ = c.scale;
    savedPlace_ = c.saved;
    StartProgram();
    if (HasFailure()) return;
    std::string got;
    for (int i = 0; i < 50 && (got = Geometry()) != c.geometry; ++i) Sleep(40);
    EXPECT_EQ(got, c.geometry);
    StopProgram();
  }
}

// Sessions on the menu: SHIFT held shows the SHIFT labels, a drag moves the
// selection, a click on a tab changes the page. Each ends on the same
// screen as the same events in a headless script.
TEST_F(WindowXvfb, MenuInputActsAsInTheHeadlessScript) {
  Headless({}, "probe");
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown("probe-0")) << "the menu did not come up in the window";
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

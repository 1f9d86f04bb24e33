// End-to-end test support for the window display: an X server of the
// test's own (Xvfb), input through xdotool, screenshots through xwd, and
// the window manager's close request.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qk::test {

inline constexpr int kScreenW = 640, kScreenH = 400;

// Whether a program is on PATH.
bool HaveTool(const char* tool);

// 8-bit RGB pixels, row 0 first; ok once read.
struct Rgb {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  bool ok = false;
};

// A 640 x 400 PNG as written by the program.
Rgb ReadScreenPng(const std::string& path);
// The part of an xwd dump of the root window (ZPixmap, 8-bit channels, 24
// or 32 bits a pixel) at left, top of size w x h.
Rgb CropXwd(const std::string& data, int left, int top, int w, int h);

class Xvfb {
 public:
  // Starts the server on a display number it picks itself, its screen of
  // the size Xvfb's -screen takes ("WxHxDEPTH"); ok() tells.
  explicit Xvfb(const std::string& screen = "1600x1000x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

  // Runs xdotool with these arguments.
  void Xdo(const std::string& args) const;
  // The ids of the windows titled exactly `title`.
  std::vector<unsigned long> Windows(const std::string& title) const;
  // The screen's part at left, top of size w x h, through a file in dir.
  Rgb Shot(const std::string& dir, int left, int top, int w, int h) const;
  // What a window manager sends when the user closes a window: the
  // WM_DELETE_WINDOW request.
  bool Close(unsigned long win) const;

 private:
  int pid_ = -1;
  std::string display_;
};

}  // namespace qk::test

// Every text the terminal display draws can be read: through the real qk in
// tmux with the starter library, each screen's colour pairs as the pane
// holds them are measured (WCAG contrast over xterm's default colours) for
// terminals of 16 and of 8 colours; with NO_COLOR nothing is coloured and
// the selection stays visible in reverse video.
#include <cmath>

#include "tests/support/tmux_loop.h"

namespace qk::test {
namespace {

using TtyContrast = TtyLoop;

constexpr const char* kStarter = "QKDRIVE_A=";

// xterm's default RGB of the 16 ANSI colours.
constexpr int kXterm[16][3] = {
    {0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},   {0, 0, 238},   {205, 0, 205},
    {0, 205, 205},   {229, 229, 229}, {127, 127, 127}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

double Lum(int i) {
  double sum = 0;
  const double weight[3] = {0.2126, 0.7152, 0.0722};
  for (int k = 0; k < 3; ++k) {
    const double c = kXterm[i][k] / 255.0;
    sum += weight[k] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double Contrast(int a, int b) {
  const double la = Lum(a), lb = Lum(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One character of the pane with the SGR state it was drawn in; -1 is the
// terminal's default colour.
struct Glyph {
  std::string text;
  int fg, bg;
  bool reverse, underline;
  int row;
};

// The pane's characters other than blanks, read from `capture-pane -e`.
// Colours other than the 16 ANSI ones are kept as 256 + n.
std::vector<Glyph> Glyphs(const std::string& pane) {
  std::vector<Glyph> out;
  int fg = -1, bg = -1, row = 0;
  bool reverse = false, underline = false;
  for (size_t i = 0; i < pane.size();) {
    const unsigned char ch = static_cast<unsigned char>(pane[i]);
    if (ch == 0x1b && i + 1 < pane.size() && pane[i + 1] == '[') {
      size_t end = i + 2;
      while (end < pane.size() && !std::isalpha(static_cast<unsigned char>(pane[end]))) ++end;
      if (end < pane.size() && pane[end] == 'm') {
        std::vector<int> p;
        std::istringstream in(pane.substr(i + 2, end - i - 2));
        for (std::string v; std::getline(in, v, ';');) p.push_back(v.empty() ? 0 : std::atoi(v.c_str()));
        if (p.empty()) p.push_back(0);
        for (size_t k = 0; k < p.size(); ++k) {
          const int v = p[k];
          if (v == 0) fg = bg = -1, reverse = underline = false;
          else if (v == 4) underline = true;
          else if (v == 24) underline = false;
          else if (v == 7) reverse = true;
          else if (v == 27) reverse = false;
          else if (v >= 30 && v <= 37) fg = v - 30;
          else if (v >= 90 && v <= 97) fg = v - 90 + 8;
          else if (v == 39) fg = -1;
          else if (v >= 40 && v <= 47) bg = v - 40;
          else if (v >= 100 && v <= 107) bg = v - 100 + 8;
          else if (v == 49) bg = -1;
          else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? fg : bg) = p[k + 2] < 16 ? p[k + 2] : 256 + p[k + 2];
            k += 2;
          }
        }
      }
      i = end + 1;
      continue;
    }
    size_t len = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
    if (ch == '\n') ++row;
    else if (ch != ' ') out.push_back({pane.substr(i, len), fg, bg, reverse, underline, row});
    i += len;
  }
  return out;
}

// What is wrong with the colours of the pane's text, one line each.
std::string Unreadable(const std::string& pane, int colours) {
  std::string faults;
  for (const Glyph& g : Glyphs(pane)) {
    const int fg = g.reverse ? g.bg : g.fg, bg = g.reverse ? g.fg : g.bg;
    if (fg < 0 || bg < 0 || fg >= colours || bg >= colours) {
      faults += "row " + std::to_string(g.row) + " '" + g.text + "': colours " + std::to_string(fg) + " on " +
                std::to_string(bg) + " outside the terminal's " + std::to_string(colours) + "\n";
    } else if (Contrast(fg, bg) < 4.5) {
      faults += "row " + std::to_string(g.row) + " '" + g.text + "': " + std::to_string(fg) + " on " +
                std::to_string(bg) + " has contrast " + std::to_string(Contrast(fg, bg)) + "\n";
    }
  }
  return faults;
}

TEST_F(TtyContrast, EveryTextIsReadableWith16And8Colours) {
  struct Case {
    const char* term;
    int colours;
  } cases[] = {{"screen", 16}, {"linux", 16}, {"xterm-16color", 16}, {"xterm-color", 8}, {"ansi", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    Restart();
    Start(std::string(kStarter) + " TERM=" + c.term);
    // The menu, an item's contents, the customisation screen.
    ASSERT_TRUE(WaitFor("ファイル一覧") && WaitFor("[CLR]")) << Capture();
    std::string menu = Capture(true);
    EXPECT_EQ(Unreadable(menu, c.colours), "");
    Keys("Space");
    ASSERT_TRUE(WaitFor("SHELL")) << Capture();
    EXPECT_EQ(Unreadable(Capture(true), c.colours), "");
    Keys("Space");
    ASSERT_TRUE(WaitFor("[CLR]")) << Capture();
    Keys("BSpace");
    ASSERT_TRUE(WaitFor("画面のカスタマイズ")) << Capture();
    EXPECT_EQ(Unreadable(Capture(true), c.colours), "");
    Keys("Escape");
    ASSERT_TRUE(WaitFor("[CLR]")) << Capture();
    Keys("Escape");
    EXPECT_EQ(ExitCode(), "0") << Capture();
  }
}

// NO_COLOR: no colour at all; what is dark on light (the title bar, the
// selected item's label) is in reverse video, the other items are not.
TEST_F(TtyContrast, NoColorIsMonochromeWithTheSelectionInReverse) {
  Start(std::string(kStarter) + " NO_COLOR=1");
  ASSERT_TRUE(WaitFor("ファイル一覧") && WaitFor("[CLR]")) << Capture();
  std::map<int, std::string> reversed;  // row: its characters in reverse video
  for (const Glyph& g : Glyphs(Capture(true))) {
    EXPECT_TRUE(g.fg == -1 && g.bg == -1) << "row " << g.row << " '" << g.text << "' is coloured";
    if (g.reverse) reversed[g.row] += g.text;
  }
  EXPECT_EQ(reversed[2], "001");  // the selected item's label
  EXPECT_EQ(reversed.count(3), 0u) << reversed[3];
  EXPECT_NE(reversed[0].find("Ver2.01"), std::string::npos) << reversed[0];
  Keys("Down");
  ASSERT_TRUE(Until([&] {
    std::map<int, std::string> now;
    for (const Glyph& g : Glyphs(Capture(true)))
      if (g.reverse) now[g.row] += g.text;
    return now[3] == "002" && now.count(2) == 0;
  })) << Capture();
  Keys("Escape");
  EXPECT_EQ(ExitCode(), "0") << Capture();
}

}  // namespace
}  // namespace qk::test

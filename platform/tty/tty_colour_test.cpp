#include "platform/tty/tty_colour.h"

#include <gtest/gtest.h>

namespace qk {
namespace {

TEST(TtyColour, DepthFromTheEnvironment) {
  struct Case { const char* colorterm; const char* term; ColourDepth want; } cases[] = {
      {"truecolor", "xterm-256color", ColourDepth::True}, {"24bit", "screen", ColourDepth::True},
      {nullptr, "xterm-direct", ColourDepth::True},       {nullptr, "xterm-256color", ColourDepth::C256},
      {nullptr, "tmux-256color", ColourDepth::C256},      {nullptr, "xterm-kitty", ColourDepth::C256},
      {nullptr, "linux", ColourDepth::C16},               {nullptr, "vt100", ColourDepth::C16},
      {nullptr, "xterm-16color", ColourDepth::C16},       {nullptr, "screen", ColourDepth::C16},
      {nullptr, nullptr, ColourDepth::C16},               {"", "xterm", ColourDepth::C256},
      {nullptr, "xterm-color", ColourDepth::C8},          {nullptr, "ansi", ColourDepth::C8},
      {nullptr, "rxvt-8color", ColourDepth::C8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ColourDepthFromEnv(c.colorterm, c.term), c.want) << (c.term ? c.term : "(unset)");
  // NO_COLOR set to anything but "" wins over everything (no-color.org).
  EXPECT_EQ(ColourDepthFromEnv("truecolor", "xterm-256color", "1"), ColourDepth::Mono);
  EXPECT_EQ(ColourDepthFromEnv(nullptr, "screen", ""), ColourDepth::C16);
}

// Text on a 16- or 8-colour background: the nearest colour that can be read
// on it, not merely the nearest.
TEST(TtyColour, TextColourChosenByContrastWithItsBackground) {
  struct Case { uint8_t bg, r, g, b; int count; uint8_t want; } cases[] = {
      {4, 255, 255, 255, 16, 15},  // white on blue is readable as it is
      {14, 0, 255, 255, 16, 4},    // cyan on bright cyan: blue, the nearest readable
      {6, 0, 255, 255, 16, 4},     // ... and on cyan
      {9, 255, 255, 255, 16, 0},   // white on bright red falls short; black does not
      {4, 0, 255, 255, 8, 6},      // cyan on blue with eight colours
      {0, 0, 0, 255, 16, 6},       // blue on black: even the light blue falls short
      {0, 0, 0, 255, 8, 6},        // ... as with eight colours
  };
  for (const auto& c : cases) {
    const uint8_t got = ReadableAnsi(c.bg, c.r, c.g, c.b, c.count);
    EXPECT_EQ(got, c.want) << int(c.bg) << " " << int(c.r) << "," << int(c.g) << "," << int(c.b) << " of " << c.count;
    const uint8_t* f = AnsiRgb(got);
    const uint8_t* b = AnsiRgb(c.bg);
    EXPECT_GE(ContrastRatio(Luminance(f[0], f[1], f[2]), Luminance(b[0], b[1], b[2])), kMinContrast);
  }
}

TEST(TtyColour, NearestOf256TakesCubeOrGreyRamp) {
  // In 119,0,119 red and blue lie 24 from level 95 but 16 from 135, so the index is 16 + 36 * 2 +
  // 2 = 90.
  struct Case { uint8_t r, g, b, want; } cases[] = {
      {0, 0, 0, 16},        {255, 255, 255, 231}, {255, 0, 0, 196},   {0, 255, 0, 46},
      {0, 0, 102, 17},      {95, 135, 175, 67},   {128, 128, 128, 244}, {8, 8, 8, 232},
      {238, 238, 238, 255}, {119, 0, 119, 90},    {187, 187, 187, 250},
  };
  for (const auto& c : cases) EXPECT_EQ(Nearest256(c.r, c.g, c.b), c.want) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST(TtyColour, NearestOf16) {
  // 0,0,102 goes to black because 102 squared is less than 136 squared, the distance to the blue
  // at 238.
  struct Case { uint8_t r, g, b, want; } cases[] = {
      {0, 0, 0, 0},       {255, 255, 255, 15}, {255, 0, 0, 9},    {0, 0, 255, 4}, {0, 255, 0, 10},
      {119, 0, 119, 5},   {136, 136, 136, 8},  {0, 0, 102, 0},    {255, 255, 0, 11},
  };
  for (const auto& c : cases) EXPECT_EQ(Nearest16(c.r, c.g, c.b), c.want) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  EXPECT_EQ(EncodeColour(ColourDepth::True, 0x12, 0x34, 0x56), 0x123456u);
}

}  // namespace
}  // namespace qk

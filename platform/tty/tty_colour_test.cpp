/*
 * Table-driven checks of the depth choice, both palette searches and the packed 24-bit form, with
 * the failing input printed beside a mismatch.
 */
#include "platform/tty/tty_colour.h"

#include <gtest/gtest.h>

namespace qk {
namespace {

TEST(TtyColour, DepthFromTheEnvironment) {
  // The "24bit" row shows COLORTERM winning over a TERM that alone means 16 colours; the last row
  // shows an empty COLORTERM leaving the choice to TERM.
  struct Case { const char* colorterm; const char* term; ColourDepth want; } cases[] = {
      {"truecolor", "xterm-256color", ColourDepth::True}, {"24bit", "screen", ColourDepth::True},
      {nullptr, "xterm-direct", ColourDepth::True},       {nullptr, "xterm-256color", ColourDepth::C256},
      {nullptr, "tmux-256color", ColourDepth::C256},      {nullptr, "xterm-kitty", ColourDepth::C256},
      {nullptr, "linux", ColourDepth::C16},               {nullptr, "vt100", ColourDepth::C16},
      {nullptr, "xterm-16color", ColourDepth::C16},       {nullptr, "screen", ColourDepth::C16},
      {nullptr, nullptr, ColourDepth::C16},               {"", "xterm", ColourDepth::C256},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ColourDepthFromEnv(c.colorterm, c.term), c.want) << (c.term ? c.term : "(unset)");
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

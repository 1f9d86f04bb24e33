/*
 * Turns 24-bit RGB into what a terminal can show, and judges from environment strings how much
 * that is. EncodeColour picks a search by depth, and the searches compare squared RGB distances
 * against the colour cube, the grey ramp or the ANSI table. ReadableAnsi searches the ANSI table
 * too, but prefers colours whose luminance contrasts enough with a given background. Nothing is
 * kept between calls except a luminance table built on first use.
 */
#include "platform/tty/tty_colour.h"

#include <array>
#include <cmath>
#include <cstring>

namespace qk {

namespace {

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// xterm's defaults for the 16 ANSI colours.
constexpr uint8_t kAnsi16[16][3] = {
    {0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
    {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
    {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

int Dist(int r1, int g1, int b1, int r2, int g2, int b2) {
  int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  return dr * dr + dg * dg + db * db;
}

// The levels are unevenly spaced (95, then steps of 40), so they are searched, not computed. A tie
// keeps the lower level: 115 is 20 from both 95 and 135 and gives 1.
int CubeIndex(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if ((v > kCubeLevels[i] ? v - kCubeLevels[i] : kCubeLevels[i] - v) <
        (v > kCubeLevels[best] ? v - kCubeLevels[best] : kCubeLevels[best] - v))
      best = i;
  return best;
}

bool EndsWith(const char* s, const char* tail) {
  size_t n = std::strlen(s), t = std::strlen(tail);
  // The length test comes first, so that s + n - t cannot point before the string.
  return n >= t && std::strcmp(s + n - t, tail) == 0;
}

}  // namespace

ColourDepth ColourDepthFromEnv(const char* colorterm, const char* term, const char* noColor) {
  if (noColor && *noColor) return ColourDepth::Mono;
  if (colorterm && (!std::strcmp(colorterm, "truecolor") || !std::strcmp(colorterm, "24bit")))
    return ColourDepth::True;
  if (term == nullptr || *term == 0) return ColourDepth::C16;
  if (EndsWith(term, "-direct")) return ColourDepth::True;
  if (std::strstr(term, "256")) return ColourDepth::C256;
  // Terminals that know the eight colours only (no 90..97, 100..107).
  static const char* const kEight[] = {"ansi", "cons25", "xterm-color"};
  // Must precede the "-color" suffix test below, which would make "xterm-color" C16.
  for (const char* t : kEight)
    if (!std::strcmp(term, t)) return ColourDepth::C8;
  if (EndsWith(term, "-8color")) return ColourDepth::C8;
  static const char* const kSixteen[] = {"linux", "vt100", "vt102", "vt220", "dumb", "screen", "rxvt", "eterm"};
  for (const char* t : kSixteen)
    if (!std::strcmp(term, t)) return ColourDepth::C16;
  if (EndsWith(term, "-16color") || EndsWith(term, "-color") || !std::strncmp(term, "vt", 2))
    return ColourDepth::C16;
  return ColourDepth::C256;
}

uint8_t Nearest256(uint8_t r, uint8_t g, uint8_t b) {
  int ri = CubeIndex(r), gi = CubeIndex(g), bi = CubeIndex(b);
  int cube = Dist(r, g, b, kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]);
  // The grey ramp 232..255 runs 8, 18, ..., 238.
  int avg = (r + g + b) / 3;
  // Adding 5 rounds to the nearest step: an average of 128 gives 125 / 10 = 12, grey 128, index
  // 244. An average of 255 gives 25, hence the cap.
  int k = avg < 8 ? 0 : (avg - 8 + 5) / 10;
  if (k > 23) k = 23;
  int grey = 8 + 10 * k;
  int greyDist = Dist(r, g, b, grey, grey, grey);
  if (greyDist < cube) return static_cast<uint8_t>(232 + k);
  // For 95, 135, 175 the levels are 1, 2, 3: 16 + 36 + 12 + 3 = 67.
  return static_cast<uint8_t>(16 + 36 * ri + 6 * gi + bi);
}

uint8_t NearestOf(uint8_t r, uint8_t g, uint8_t b, int count) {
  // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first colour is always
  // taken.
  int best = 0, bestDist = 1 << 30;
  for (int i = 0; i < count; ++i) {
    int d = Dist(r, g, b, kAnsi16[i][0], kAnsi16[i][1], kAnsi16[i][2]);
    if (d < bestDist) { bestDist = d; best = i; }
  }
  return static_cast<uint8_t>(best);
}

uint8_t Nearest16(uint8_t r, uint8_t g, uint8_t b) { return NearestOf(r, g, b, 16); }
uint8_t Nearest8(uint8_t r, uint8_t g, uint8_t b) { return NearestOf(r, g, b, 8); }

double Luminance(uint8_t r, uint8_t g, uint8_t b) {
  auto linear = [](uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double ContrastRatio(double a, double b) {
  const double hi = a > b ? a : b, lo = a > b ? b : a;
  return (hi + 0.05) / (lo + 0.05);
}

// The mask keeps the index inside the table: 16 wraps to 0.
const uint8_t* AnsiRgb(uint8_t i) { return kAnsi16[i & 15]; }

uint8_t ReadableAnsi(uint8_t bg, uint8_t r, uint8_t g, uint8_t b, int count) {
  // Worked out once: a frame asks for every cell.
  static const std::array<double, 16> lum = [] {
    std::array<double, 16> t{};
    for (int i = 0; i < 16; ++i) t[i] = Luminance(kAnsi16[i][0], kAnsi16[i][1], kAnsi16[i][2]);
    return t;
  }();
  const double lb = lum[bg & 15];
  int best = -1, bestDist = 1 << 30, most = 0;
  double mostRatio = 0;
  for (int i = 0; i < count && i < 16; ++i) {
    const double ratio = ContrastRatio(lum[i], lb);
    // Noted before the contrast test, so there is an answer even when no colour passes it.
    if (ratio > mostRatio) { mostRatio = ratio; most = i; }
    if (ratio < kMinContrast) continue;
    const int d = Dist(r, g, b, kAnsi16[i][0], kAnsi16[i][1], kAnsi16[i][2]);
    if (d < bestDist) { bestDist = d; best = i; }
  }
  // White on bright red (9) reaches only about 4.0, so white is skipped; black, at about 5.3,
  // passes.
  return static_cast<uint8_t>(best >= 0 ? best : most);
}

uint32_t EncodeColour(ColourDepth d, uint8_t r, uint8_t g, uint8_t b) {
  switch (d) {
    case ColourDepth::True: return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    case ColourDepth::C256: return Nearest256(r, g, b);
    case ColourDepth::C16: return Nearest16(r, g, b);
    case ColourDepth::C8: return Nearest8(r, g, b);
    case ColourDepth::Mono: return 0;
  }
  return 0;
}

}  // namespace qk

// Colours as the terminal can show them: 24-bit where it says so, else the
// nearest of the xterm 256-colour cube and grey ramp, else one of the 16 or
// 8 ANSI colours, each text colour chosen so that it can be read on its
// background; or none at all (NO_COLOR).
#pragma once
#include <cstdint>

namespace qk {

enum class ColourDepth : uint8_t { True, C256, C16, C8, Mono };

// From NO_COLOR, COLORTERM and TERM as a terminal program reads them:
// NO_COLOR set to anything but "" gives Mono (no-color.org).
ColourDepth ColourDepthFromEnv(const char* colorterm, const char* term, const char* noColor = nullptr);

uint8_t Nearest256(uint8_t r, uint8_t g, uint8_t b);  // 16..255
uint8_t Nearest16(uint8_t r, uint8_t g, uint8_t b);   // 0..15
uint8_t Nearest8(uint8_t r, uint8_t g, uint8_t b);    // 0..7

// Relative luminance (0 black .. 1 white) of an sRGB colour, and the
// contrast ratio of two luminances (1 .. 21), as WCAG defines them.
double Luminance(uint8_t r, uint8_t g, uint8_t b);
double ContrastRatio(double a, double b);
// The contrast every text gets on its background with 16 and 8 colours
// (WCAG's level for body text), measured over xterm's default colours.
inline constexpr double kMinContrast = 4.5;
// The ANSI colour (of the first `count`, 16 or 8) for text of colour r, g, b
// on ANSI background `bg`: the nearest that has kMinContrast against it, or
// the one of most contrast when none has.
uint8_t ReadableAnsi(uint8_t bg, uint8_t r, uint8_t g, uint8_t b, int count);
// xterm's default RGB of ANSI colour i (0..15).
const uint8_t* AnsiRgb(uint8_t i);

// A colour in the form the frame encoder writes: 0xRRGGBB for True, the
// palette index otherwise.
uint32_t EncodeColour(ColourDepth d, uint8_t r, uint8_t g, uint8_t b);

}  // namespace qk

// Colours as the terminal can show them: 24-bit where it says so, else the
// nearest of the xterm 256-colour cube and grey ramp, else the nearest of
// the 16 ANSI colours.
#pragma once
#include <cstdint>

namespace qk {

enum class ColourDepth : uint8_t { True, C256, C16 };

// From COLORTERM and TERM as a terminal program reads them.
ColourDepth ColourDepthFromEnv(const char* colorterm, const char* term);

uint8_t Nearest256(uint8_t r, uint8_t g, uint8_t b);  // 16..255
uint8_t Nearest16(uint8_t r, uint8_t g, uint8_t b);   // 0..15

// A colour in the form the frame encoder writes: 0xRRGGBB for True, the
// palette index otherwise.
uint32_t EncodeColour(ColourDepth d, uint8_t r, uint8_t g, uint8_t b);

}  // namespace qk

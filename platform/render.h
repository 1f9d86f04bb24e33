// The screen as a person sees it: text over the displayed graphics page,
// drawn with the 16-dot bitmap fonts. Lives in a module loaded on first use,
// so programs that never draw pixels never load FreeType or libpng.
#pragma once
#include <cstdint>

namespace qk {

struct Machine;

// 640 x 400 RGB, three bytes a pixel, row 0 first.
inline constexpr int kScreenRgbBytes = 640 * 400 * 3;

// Composes the screen; false when the module or the fonts are missing.
// blinkOn selects the blink phase.
bool ComposeScreen(const Machine& m, uint8_t* rgb, bool blinkOn);
// Writes the composed screen as a PNG; false when it cannot.
bool WriteScreenPng(const Machine& m, const char* path);

}  // namespace qk

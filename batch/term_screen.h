// The command terminal's screen on the PC-98's: each terminal cell becomes
// a text cell (its character's JIS code, a wide character over two cells,
// 〓 for a character JIS does not have) in the nearest of the eight text
// colours; a background colour is painted into the graphics page under the
// cell, as the text plane has none.
#pragma once
#include <cstdint>

#include "platform/window/module/window_api.h"

namespace qk {

struct Machine;

// One of the eight digital colours (bit 0 blue, 1 red, 2 green) for a
// terminal colour: ANSI index 0..15 (-1: use rgb).
uint8_t Pc98Colour(int ansiIndex, const uint8_t rgb[3]);

// Writes the screen into the text plane, the displayed graphics page and
// the cursor of the machine.
void ShowTermView(const TermView& v, Machine& m);

}  // namespace qk

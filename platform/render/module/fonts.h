// The two bitmap fonts of the text plane, read once with FreeType and kept
// as 16-row bit masks, so composing a screen never goes back to FreeType
// for a glyph it has seen.
#pragma once
#include <cstdint>

namespace qk::render {

// Loads the fonts (once). False with a one-line reason when either is
// missing or is not in the JIS encoding the cells use.
bool FontsOpen(const char** failure);

// Row r of a single-byte glyph (8 dots, bit 7 leftmost); zeros for codes
// the font lacks.
const uint8_t* SingleByteGlyph(uint8_t code);
// Row r of the ASCII glyph of a code (the font's ISO 8859-1 set, where
// 5Ch is a backslash and 7Eh a tilde); the single-byte glyph where that
// font is not installed.
const uint8_t* AsciiGlyph(uint8_t code);
// Row r of a JIS X 0208 glyph (16 dots, bit 15 leftmost), read on first
// use; nullptr for codes outside the 94 x 94 set or missing from the font.
const uint16_t* DoubleByteGlyph(uint8_t j1, uint8_t j2);

}  // namespace qk::render

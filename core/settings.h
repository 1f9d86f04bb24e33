// Text attributes, palette and layout values from the setting lines, with
// where each element line and its fields lie in the image.
#pragma once
#include <cstdint>

#include "platform/graphics.h"

namespace qk {

inline constexpr int kElements = 12;

// The palette entries each element's colour fields fill (0: no field).
inline constexpr uint8_t kColourEntries[kElements][2] = {
    {1, 2}, {3, 4}, {0, 0}, {0, 0}, {5, 6}, {7, 8}, {9, 0}, {0, 0}, {10, 11}, {12, 13}, {14, 15}, {0, 0}};

// How many colour fields an element's line has: 0, 1 or 2.
constexpr int ColourFieldCount(int element) {
  return (kColourEntries[element][0] != 0) + (kColourEntries[element][1] != 0);
}

struct SettingPosition {
  bool present;
  uint16_t linePos;     // image position of the '#'
  uint16_t length;      // without CR LF
  uint8_t attrOffset;   // from the '#'
  uint8_t colourOffset[2];
  uint8_t colourFields; // how many colour fields were found on the line
};

struct Settings {
  uint8_t attr[kElements];
  PaletteEntry palette[16];
  uint16_t colourMode;
  uint16_t clockRow;
  uint16_t titleColumn;
  int16_t titleWidth;
  uint16_t idleLimit;    // seconds
  uint16_t echoLine;
  uint16_t clearLine;
  uint16_t mouseUse;
  int dateCol, dateRow, timeCol, timeRow;
  SettingPosition pos[kElements];
};

}  // namespace qk

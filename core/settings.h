// Text attributes, palette and layout values from the setting lines, with
// where each element line and its fields lie in the image.
#pragma once
#include <cstdint>

#include "platform/graphics.h"

namespace qk {

inline constexpr int kElements = 12;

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

// Values of the menu screen that outlive one drawing.
#pragma once
#include <cstdint>

namespace qk {

struct ScreenState {
  bool capacityExhausted;
  uint8_t capacityText[5];
  uint8_t pageNumberText[2];
};

}  // namespace qk

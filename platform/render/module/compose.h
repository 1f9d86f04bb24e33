// Composes the 640 x 400 RGB screen from a view of the machine.
#pragma once
#include <cstdint>

#include "platform/render/render.h"

namespace qk::render {

// The fonts must be open (FontsOpen).
void Compose(const ScreenView& v, uint8_t* rgb);

}  // namespace qk::render

// Writes an RGB screen as a PNG file.
#pragma once
#include <cstdint>

namespace qk::render {

// 8-bit RGB, no time or text chunks and a fixed compression level, so the
// same pixels give the same bytes. Written beside the target and renamed
// over it: the file appears whole or not at all.
bool WritePng(const uint8_t* rgb, int width, int height, const char* path, const char** failure);

}  // namespace qk::render

// Small helpers of the menu text: console sequences and the end of the data
// in the library image.
#pragma once
#include <cstdint>

#include "app/program.h"

namespace qk {

inline constexpr uint8_t kCursorOff[] = {0x1B, '[', '>', '5', 'h'};
inline constexpr uint8_t kFkeyRowOff[] = {0x1B, '[', '>', '1', 'h'};
inline constexpr uint8_t kConsoleWhite[] = {0x1B, '[', '3', '7', 'm'};

template <int N>
inline void ConsoleOut(Program& p, const uint8_t (&seq)[N]) {
  DosPutString(p.m, seq, N);
}

// Where the library's bytes end: what was read, and never past the image.
inline uint32_t DataEnd(const Library& lib) {
  return lib.dataEnd < static_cast<uint32_t>(kImageSize) ? lib.dataEnd : static_cast<uint32_t>(kImageSize);
}

}  // namespace qk

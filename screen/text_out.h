// Small helpers of the menu text: console sequences and the end of the data
// in the library image.
#pragma once
#include <cstdint>

#include "core/console_seq.h"
#include "app/program.h"

namespace qk {

// One of the console sequences, without its terminating NUL.
template <int N>
inline void ConsoleOut(Program& p, const char (&seq)[N]) {
  DosPutString(p.m, reinterpret_cast<const uint8_t*>(seq), N - 1);
}

// Where the library's bytes end: what was read, and never past the image.
inline uint32_t DataEnd(const Library& lib) {
  return lib.dataEnd < static_cast<uint32_t>(kImageSize) ? lib.dataEnd : static_cast<uint32_t>(kImageSize);
}

}  // namespace qk

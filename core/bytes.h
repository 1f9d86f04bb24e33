// The control bytes of the program's text files and console text.
#pragma once
#include <cstdint>

namespace qk {

inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kLF = 0x0A;
inline constexpr uint8_t kCR = 0x0D;
inline constexpr uint8_t kCrLf[2] = {kCR, kLF};

// A two-digit number as the files hold it (no check of the digits).
constexpr uint8_t TwoDigits(uint8_t a, uint8_t b) { return static_cast<uint8_t>(10 * (a - 0x30) + (b - 0x30)); }

}  // namespace qk

// The Shift-JIS-aware upper-casing of single bytes that labels, paths and
// environment values share.
#pragma once
#include <cstdint>

namespace qk {

// b upper-cased unless it is part of a two-byte character; `lead` remembers
// whether the previous byte began one.
constexpr uint8_t UpperCaseByte(uint8_t b, bool& lead) {
  if (lead) {
    lead = false;
    return b;
  }
  if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA)) {
    lead = true;
    return b;
  }
  return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 0x20) : b;
}

}  // namespace qk

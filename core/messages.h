// A message as ErrorExit and the error line take it; the texts themselves
// are in the catalogues (core/catalogue.h).
#pragma once
#include "platform/sjis.h"

namespace qk {

// A message as ErrorExit takes it.
struct Message {
  const uint8_t* text;
  int len;
};
template <size_t N>
constexpr Message Msg(const SjisText<N>& t) { return {t.bytes, static_cast<int>(t.len)}; }

}  // namespace qk

// How a batch line's "%" signs are read when the line runs: %% is one "%",
// %0 to %9 an argument, %NAME% a variable up to the next "%", and a "%"
// without a closing one is dropped, as COMMAND.COM drops it. The expansion
// and the library check both read a line through this.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/sjis.h"

namespace qk {

enum class PercentKind { Literal, Argument, Variable, Lone };

struct PercentToken {
  PercentKind kind;
  size_t end;        // the first byte after the token
  size_t name, nameLen;  // Variable: where its name lies
  int digit;         // Argument: 0 to 9
};

// The next "%" from i that starts a token, stepping over two-byte
// characters as the expansion copies them; n when there is none.
inline size_t NextPercent(const uint8_t* in, size_t n, size_t i) {
  while (i < n && in[i] != '%') i += (IsSjisLead(in[i]) && i + 1 < n) ? 2 : 1;
  return i < n ? i : n;
}

// The token that starts with the "%" at in[i].
inline PercentToken ReadPercent(const uint8_t* in, size_t n, size_t i) {
  if (i + 1 < n && in[i + 1] == '%') return {PercentKind::Literal, i + 2, 0, 0, 0};
  if (i + 1 < n && in[i + 1] >= '0' && in[i + 1] <= '9')
    return {PercentKind::Argument, i + 2, 0, 0, in[i + 1] - '0'};
  const void* close = i + 1 < n ? memchr(in + i + 1, '%', n - i - 1) : nullptr;
  if (!close) return {PercentKind::Lone, i + 1, 0, 0, 0};
  size_t end = static_cast<size_t>(static_cast<const uint8_t*>(close) - in);
  return {PercentKind::Variable, end + 1, i + 1, end - i - 1, 0};
}

}  // namespace qk

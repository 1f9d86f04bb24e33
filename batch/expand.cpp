// Expansion of a batch line when it runs (percent.h reads its "%" signs):
// %0 to %9 become the batch file's arguments, %NAME% the variable's value
// (nothing when unset).
#include <cstdlib>
#include <cstring>

#include "batch/batch.h"
#include "core/percent.h"
#include "platform/sjis.h"

namespace qk {
namespace {

bool Put(BatchLine& out, const uint8_t* s, size_t n, bool host) {
  if (out.len + n > kBatchExpanded) return false;
  memcpy(out.bytes + out.len, s, n);
  memset(out.host + out.len, host ? 1 : 0, n);
  out.len += n;
  return true;
}

bool IsSjisName(const BatchState& st, const char* name) {
  for (const auto& n : st.sjisNames)
    if (n[0] && strcmp(n, name) == 0) return true;
  return false;
}

}  // namespace

bool ExpandLine(const BatchState& st, const BatchFrame* frame, const uint8_t* in, size_t n,
                BatchLine& out) {
  out.len = 0;
  size_t i = 0;
  while (i < n) {
    // A two-byte character is copied whole: its second byte is never a "%"
    // in Shift-JIS, but keeping the pair together costs nothing.
    size_t at = NextPercent(in, n, i);
    if (!Put(out, in + i, at - i, false)) return false;
    if (at >= n) break;
    const PercentToken t = ReadPercent(in, n, at);
    i = t.end;
    switch (t.kind) {
      case PercentKind::Literal:
        if (!Put(out, in + at, 1, false)) return false;
        continue;
      case PercentKind::Argument:
        if (frame && frame->argStart[t.digit] >= 0) {
          const char* a = frame->args + frame->argStart[t.digit];
          if (!Put(out, reinterpret_cast<const uint8_t*>(a), strlen(a), false)) return false;
        }
        continue;
      case PercentKind::Lone:  // dropped, the rest of the line stays
        continue;
      case PercentKind::Variable:
        break;
    }
    char name[256];
    size_t len = t.nameLen;
    if (len >= sizeof name) len = sizeof name - 1;
    memcpy(name, in + t.name, len);
    name[len] = 0;
    char upper[256];
    bool lead = false;
    for (size_t k = 0; k <= len; ++k) {
      uint8_t b = static_cast<uint8_t>(name[k]);
      if (lead) lead = false;
      else if (IsSjisLead(b)) lead = true;
      else if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 32);
      upper[k] = static_cast<char>(b);
    }
    // DOS names are upper case; a host variable may not be.
    const char* value = getenv(upper);
    bool host = !IsSjisName(st, upper);
    if (!value) {
      value = getenv(name);
      host = true;
    }
    if (value && !Put(out, reinterpret_cast<const uint8_t*>(value), strlen(value), host))
      return false;
  }
  out.bytes[out.len] = 0;
  out.host[out.len] = 0;
  return true;
}

}  // namespace qk

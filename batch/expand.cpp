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

bool Put(BatchLine& out, const uint8_t* s, size_t n, bool host, uint8_t pathWord = 0) {
  if (out.len + n > kBatchExpanded) return false;
  memcpy(out.bytes + out.len, s, n);
  memset(out.host + out.len, host ? 1 : 0, n);
  memset(out.pathWord + out.len, pathWord, n);
  out.len += n;
  return true;
}

// A variable's value in the line: a host value as Shift-JIS where it
// converts whole (else as the host has it), and a path as a word of its own.
bool PutValue(BatchLine& out, const char* name, const char* value, bool host, uint8_t& lastWord) {
  size_t n = strlen(value);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(value);
  uint8_t sj[kBatchExpanded];
  size_t sn = 0;
  if (host && Utf8ToSjisExact(value, n, sj, sizeof sj, &sn)) {
    bytes = sj;
    n = sn;
    host = false;
  }
  uint8_t word = 0;
  if (n > 0 && (IsPathVariable(name, strlen(name)) || IsDrivePath(bytes, n))) {
    lastWord = lastWord == 1 ? 2 : 1;
    word = lastWord;
  }
  return Put(out, bytes, n, host, word);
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
  uint8_t lastWord = 0;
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
    if (value && !PutValue(out, upper, value, host, lastWord)) return false;
  }
  out.bytes[out.len] = 0;
  out.host[out.len] = 0;
  out.pathWord[out.len] = 0;
  return true;
}

}  // namespace qk

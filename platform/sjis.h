// Shift-JIS is the program's text everywhere; Unicode appears only at the
// edges (terminal output, event scripts, snapshots). The mapping is CP932 as
// glibc has it, compiled in, so no converter is opened at start-up.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qk {

struct SjisPair {
  uint16_t from;
  uint16_t to;
};

inline constexpr SjisPair kSjisToUnicode[] = {
#include "sjis_table.inc"
};
inline constexpr SjisPair kUnicodeToSjis[] = {
#include "unicode_table.inc"
};

// A byte that begins a two-byte character, as the text plane reads it.
constexpr bool IsSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Binary search in one of the tables; 0 when absent.
constexpr uint16_t SjisLookup(const SjisPair* table, size_t n, uint32_t key) {
  size_t lo = 0, hi = n;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (table[mid].from == key) return table[mid].to;
    if (table[mid].from < key) lo = mid + 1; else hi = mid;
  }
  return 0;
}

constexpr uint16_t UnicodeToSjis(uint32_t u) {
  if (u < 0x20) return static_cast<uint16_t>(u);
  if (u > 0xFFFF) return 0;
  return SjisLookup(kUnicodeToSjis, sizeof kUnicodeToSjis / sizeof kUnicodeToSjis[0], u);
}

constexpr uint32_t SjisToUnicode(uint16_t code) {
  if (code < 0x20) return code;
  return SjisLookup(kSjisToUnicode, sizeof kSjisToUnicode / sizeof kSjisToUnicode[0], code);
}

// A fixed text of the system in Shift-JIS, converted while compiling.
template <size_t N>
struct SjisText {
  uint8_t bytes[N]{};
  size_t len = 0;
  constexpr const uint8_t* data() const { return bytes; }
  constexpr size_t size() const { return len; }
};

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed input gives
// U+FFFD and consumes one byte.
constexpr uint32_t Utf8Next(const char8_t* s, size_t n, size_t& i) {
  uint8_t b = static_cast<uint8_t>(s[i]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + extra >= n + (extra ? 0 : 1)) { ++i; return 0xFFFD; }
  uint32_t u = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    uint8_t c = static_cast<uint8_t>(s[i + k]);
    if ((c & 0xC0) != 0x80) { ++i; return 0xFFFD; }
    u = (u << 6) | (c & 0x3F);
  }
  i += extra + 1;
  return u;
}

// The conversion into a text of Cap bytes; only ever evaluated while
// compiling (a text that does not fit, or a character without a code, is
// then a build error).
template <size_t Cap, size_t N>
constexpr SjisText<Cap> SjisInto(const char8_t (&s)[N]) {
  SjisText<Cap> out;
  size_t i = 0;
  while (i + 1 < N) {  // N counts the terminating NUL
    uint32_t u = Utf8Next(s, N - 1, i);
    uint16_t c = UnicodeToSjis(u);
    if (c == 0 && u != 0) throw "character without a Shift-JIS code";
    if (out.len + (c > 0xFF ? 2 : 1) > Cap) throw "text longer than its room";
    if (c > 0xFF) out.bytes[out.len++] = static_cast<uint8_t>(c >> 8);
    out.bytes[out.len++] = static_cast<uint8_t>(c);
  }
  return out;
}

template <size_t N>
consteval SjisText<N> Sjis(const char8_t (&s)[N]) { return SjisInto<N>(s); }

// Runtime conversions for the edges. Each returns bytes written; output is
// bounded by cap and never split inside a character.
size_t Utf8ToSjis(const char* in, size_t n, uint8_t* out, size_t cap);
size_t SjisToUtf8(const uint8_t* in, size_t n, char* out, size_t cap);
// The whole text or nothing: false when a character is malformed, has no
// Shift-JIS code, or the result does not fit cap; else *len bytes written.
bool Utf8ToSjisExact(const char* in, size_t n, uint8_t* out, size_t cap, size_t* len);
// One scalar to UTF-8 (at most 4 bytes); returns the count.
size_t EncodeUtf8(uint32_t u, char* out);

// The text plane's JIS halves (Part of the display services).
struct JisPair {
  uint8_t j1, j2;
};
constexpr JisPair SjisToJis(uint8_t s1, uint8_t s2) {
  // The standard rule: row pairs fold into one lead byte.
  uint8_t j1 = static_cast<uint8_t>(((s1 >= 0xE0 ? s1 - 0x40 : s1) - 0x81) * 2 + 0x21);
  uint8_t j2;
  if (s2 >= 0x9F) { j1 = static_cast<uint8_t>(j1 + 1); j2 = static_cast<uint8_t>(s2 - 0x7E); }
  else j2 = static_cast<uint8_t>(s2 - (s2 >= 0x80 ? 0x20 : 0x1F));
  return {j1, j2};
}
constexpr uint16_t JisToSjis(uint8_t j1, uint8_t j2) {
  uint8_t s1 = static_cast<uint8_t>(((j1 - 0x21) >> 1) + 0x81);
  if (s1 > 0x9F) s1 = static_cast<uint8_t>(s1 + 0x40);
  uint8_t s2;
  if (j1 & 1) s2 = static_cast<uint8_t>(j2 + (j2 >= 0x60 ? 0x20 : 0x1F));
  else s2 = static_cast<uint8_t>(j2 + 0x7E);
  return static_cast<uint16_t>((s1 << 8) | s2);
}

}  // namespace qk

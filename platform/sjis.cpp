/*
 * Converts text between UTF-8 and Shift-JIS at run time, one character per loop pass, through the
 * header's lookup tables. Both conversions to Shift-JIS read with Utf8Next and differ only on
 * failure: one substitutes or truncates, the other refuses. Nothing here keeps state between calls
 * or adds a terminating NUL.
 */
#include "platform/sjis.h"

namespace qk {

size_t EncodeUtf8(uint32_t u, char* out) {
  if (u < 0x80) { out[0] = static_cast<char>(u); return 1; }
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    // U+3042 gives E3 81 82: the top 4 bits, then two groups of 6.
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (u >> 18));
  out[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (u & 0x3F));
  return 4;
}

size_t Utf8ToSjis(const char* in, size_t n, uint8_t* out, size_t cap) {
  size_t i = 0, o = 0;
  const char8_t* s = reinterpret_cast<const char8_t*>(in);
  while (i < n) {
    uint32_t u = Utf8Next(s, n, i);
    uint16_t c = UnicodeToSjis(u);
    // Code 0 means no mapping except for NUL itself, hence the test on u.
    if (c == 0 && u != 0) c = 0x3F;  // '?' for what Shift-JIS cannot hold
    size_t w = c > 0xFF ? 2 : 1;
    if (o + w > cap) break;
    if (w == 2) out[o++] = static_cast<uint8_t>(c >> 8);
    out[o++] = static_cast<uint8_t>(c);
  }
  return o;
}

bool Utf8ToSjisExact(const char* in, size_t n, uint8_t* out, size_t cap, size_t* len) {
  size_t i = 0, o = 0;
  const char8_t* s = reinterpret_cast<const char8_t*>(in);
  while (i < n) {
    uint32_t u = Utf8Next(s, n, i);  // a malformed byte is U+FFFD, which has no code
    uint16_t c = UnicodeToSjis(u);
    // Earlier characters are already in out by now, but *len stays untouched.
    if (c == 0 && u != 0) return false;
    size_t w = c > 0xFF ? 2 : 1;
    if (o + w > cap) return false;
    if (w == 2) out[o++] = static_cast<uint8_t>(c >> 8);
    out[o++] = static_cast<uint8_t>(c);
  }
  *len = o;
  return true;
}

size_t SjisToUtf8(const uint8_t* in, size_t n, char* out, size_t cap) {
  size_t i = 0, o = 0;
  while (i < n) {
    uint16_t code = in[i];
    size_t used = 1;
    // A lead byte that ends the input is looked up alone; an unmapped pair uses up both bytes and
    // becomes one U+FFFD.
    if (IsSjisLead(in[i]) && i + 1 < n) { code = static_cast<uint16_t>((in[i] << 8) | in[i + 1]); used = 2; }
    uint32_t u = SjisToUnicode(code);
    if (u == 0 && code != 0) u = 0xFFFD;
    char tmp[4];
    size_t w = EncodeUtf8(u, tmp);
    if (o + w > cap) break;
    for (size_t k = 0; k < w; ++k) out[o++] = tmp[k];
    i += used;
  }
  return o;
}

}  // namespace qk

// The line reader over the library image. Lines are found with memchr: the
// start-up indexes every line of a full image, and a check walks it again.
#include <cstring>

#include "core/bytes.h"
#include "core/library.h"

namespace qk {

namespace {

uint32_t Find(const uint8_t* s, uint8_t b, uint32_t n) {
  const void* at = std::memchr(s, b, n);
  return at ? static_cast<uint32_t>(static_cast<const uint8_t*>(at) - s) : n;
}

}  // namespace

bool ReadLine(Library& lib) {
  // The end of the data counts as an end mark, so a library that lacks one
  // is read up to its last byte and never beyond.
  const uint32_t limit = DataEnd(lib);
  const uint32_t pos = lib.cursor;
  lib.lineStart = pos;
  lib.lineLen = 0;
  if (pos >= limit) return false;
  const uint8_t* at = lib.image + pos;
  // At most a buffer's worth is copied: its bytes up to and with the LF.
  const uint32_t window = limit - pos < static_cast<uint32_t>(kLineBuf) ? limit - pos : kLineBuf;
  const uint32_t lf = Find(at, kLF, window);
  const uint32_t line = lf < window ? lf + 1 : window;
  const uint32_t mark = Find(at, kEndMark, line);
  // An end mark (or the end of the data) before the line's LF ends the
  // reading; the bytes before it are in the buffer but make no line.
  const uint32_t kept = mark < line ? mark : line;
  std::memcpy(lib.lineBuf, at, kept);
  lib.lineLen = static_cast<int>(kept);
  if (mark < line) return false;
  if (lf < window) {
    lib.cursor = pos + line;
    return true;
  }
  if (window < static_cast<uint32_t>(kLineBuf)) return false;
  // The buffer is full: the rest of the line, up to its LF, is passed over.
  // An end mark on the way stops the cursor on it so that the next call
  // reports the end.
  const uint8_t* rest = at + window;
  const uint32_t left = limit - pos - window;
  const uint32_t restLf = Find(rest, kLF, left);
  const uint32_t span = restLf < left ? restLf + 1 : left;
  lib.cursor = pos + window + Find(rest, kEndMark, span);
  return true;
}

}  // namespace qk

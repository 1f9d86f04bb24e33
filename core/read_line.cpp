// The line reader over the library image.
#include "core/bytes.h"
#include "core/library.h"

namespace qk {

bool ReadLine(Library& lib) {
  // The end of the data counts as an end mark, so a library that lacks one
  // is read up to its last byte and never beyond.
  const uint32_t limit = DataEnd(lib);
  uint32_t pos = lib.cursor;
  lib.lineStart = pos;
  lib.lineLen = 0;
  int kept = 0;  // bytes other than LF copied so far
  while (true) {
    if (pos >= limit || lib.image[pos] == kEndMark) return false;
    const uint8_t b = lib.image[pos++];
    lib.lineBuf[lib.lineLen++] = b;
    if (b == kLF) {
      lib.cursor = pos;
      return true;
    }
    if (++kept == kLineBuf) break;
  }
  // The buffer is full: the rest of the line, up to its LF, is passed over.
  // An end mark on the way stops the cursor on it so that the next call
  // reports the end.
  while (pos < limit && lib.image[pos] != kEndMark) {
    if (lib.image[pos++] == kLF) break;
  }
  lib.cursor = pos;
  return true;
}

}  // namespace qk

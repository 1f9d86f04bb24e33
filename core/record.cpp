#include "core/record.h"

#include "core/bytes.h"
#include "core/program.h"
#include "platform/dos.h"

namespace qk {

namespace {

void PutTwoDigits(int v, uint8_t* out) {
  if (v < 0) v = 0;
  if (v > 99) v = 99;
  out[0] = static_cast<uint8_t>('0' + v / 10);
  out[1] = static_cast<uint8_t>('0' + v % 10);
}

void PutHex4(int v, uint8_t* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const unsigned u = static_cast<unsigned>(v) & 0xFFFFu;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(kHex[(u >> (12 - 4 * i)) & 0xF]);
}

int HexDigit(uint8_t b) {
  int v = b - 0x30;
  if (v >= 10) v -= 7;
  return v;
}

}  // namespace

void BuildResumeRecord(int page, int row, int x, int y, uint8_t out[kRecordLen]) {
  PutTwoDigits(page + 1, out);
  PutTwoDigits(row - 1, out + 2);
  PutHex4(x, out + 4);
  PutHex4(y, out + 8);
}

bool HasResumeRecord(const Library& lib) {
  // Line 1 is a record when it holds exactly twelve characters before its
  // CR LF. A first line that starts like a setting, page or item line is the
  // user's own text, however long.
  if (lib.dataEnd < static_cast<uint32_t>(kRecordLen + 2)) return false;
  for (int i = 0; i < kRecordLen; ++i) {
    const uint8_t b = lib.image[i];
    if (b == kCR || b == kLF || b == kEndMark) return false;
  }
  const uint8_t first = lib.image[0];
  if (first == '#' || first == '*' || first == '/') return false;
  return lib.image[kRecordLen] == kCR && lib.image[kRecordLen + 1] == kLF;
}

int RecordNumber(const Library& lib, int at) {
  if (lib.dataEnd < static_cast<uint32_t>(at + 2)) return -1;
  return TwoDigits(lib.image[at], lib.image[at + 1]);
}

int RecordHex(const Library& lib, int at) {
  int v = 0;
  for (int i = 0; i < 4; ++i) v = v * 16 + HexDigit(lib.image[at + i]);
  return v;
}

bool WriteResumeRecord(Program& p, uint16_t handle, int bytes, RecordPointer at) {
  if (!HasResumeRecord(p.lib)) return true;  // nothing of the user's is overwritten
  if (bytes < 0) bytes = 0;
  if (bytes > kRecordLen) bytes = kRecordLen;
  uint8_t rec[kRecordLen];
  BuildResumeRecord(p.sel.currentPage, p.sel.currentRow, at.x, at.y, rec);
  uint32_t pos = 0;
  if (!DosSeek(p.m, handle, 0, 0, &pos)) return false;
  DosWrite(p.m, handle, rec, static_cast<uint32_t>(bytes));
  return true;
}

}  // namespace qk

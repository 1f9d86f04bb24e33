// Loading the library into its image, the index pass and the resume record.
#include "library/loader.h"

#include <cstring>

#include "app/lifecycle.h"
#include "app/mouse.h"
#include "app/program.h"
#include "library/page_files.h"
#include "library/setting_lines.h"
#include "platform/dos.h"

namespace qk {

namespace {

constexpr int kReads = kImageSize / kBlock;  // 56
constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;
constexpr int kRecordLen = 12;

void ClearImage(Library& lib) {
  std::memset(lib.image, 0, sizeof lib.image);
  lib.dataEnd = 0;
  lib.truncated = false;
  lib.loadedEnd = 0;
  lib.cursor = 0;
  lib.lineStart = 0;
  lib.lineLen = 0;
}

// After the blocks are in: when the last read still returned data the file
// may go on past the image, so the image is cut before the last item line
// that began inside it, unless an end mark comes later than that line.
void ApplyTruncation(Library& lib, bool lastReadHadData) {
  lib.loadedEnd = lib.dataEnd;
  if (!lastReadHadData) return;
  for (uint32_t i = lib.dataEnd; i-- > 0;) {
    if (lib.image[i] == kEndMark) return;
    if (lib.image[i] == '/' && i > 0 && lib.image[i - 1] == kLF) {
      lib.image[i] = kEndMark;
      lib.truncated = true;
      lib.loadedEnd = i + 1;
      return;
    }
  }
}

// 10 × first + second as the files hold it, on a valid page or position.
int RecordField(const Library& lib, int at) {
  if (lib.dataEnd < static_cast<uint32_t>(at + 2)) return -1;
  return TwoDigits(lib.image[at], lib.image[at + 1]);
}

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

// The length of the line just read without its line end, as far as the
// buffer holds it: the text stops at the first CR or LF.
int TextLength(const Library& lib) {
  int n = 0;
  while (n < lib.lineLen && lib.lineBuf[n] != kCR && lib.lineBuf[n] != kLF) ++n;
  return n;
}

}  // namespace

void LoadLibrary(Program& p) {
  Library& lib = p.lib;
  ClearImage(lib);
  bool lastHadData = false;
  for (int r = 0; r < kReads; ++r) {
    // Every block has its fixed place, whatever the read before returned.
    const int32_t n = DosRead(p.m, lib.handle, lib.image + r * kBlock, kBlock);
    if (n < 0) {
      // A library that cannot be read whole must not be taken for a short
      // one: a later rewrite would lose everything not read.
      ErrorExit(p, Msg(kMsgReadError));
    }
    if (n == 0) break;
    const uint32_t got = static_cast<uint32_t>(n > kBlock ? kBlock : n);
    lib.dataEnd = static_cast<uint32_t>(r * kBlock) + got;
    lastHadData = (r == kReads - 1);
  }
  ApplyTruncation(lib, lastHadData);
}

void LoadLibraryBytes(Program& p, const uint8_t* data, size_t size) {
  Library& lib = p.lib;
  ClearImage(lib);
  bool lastHadData = false;
  for (int r = 0; r < kReads; ++r) {
    const size_t at = static_cast<size_t>(r) * kBlock;
    if (at >= size) break;
    const size_t got = size - at < static_cast<size_t>(kBlock) ? size - at : kBlock;
    std::memcpy(lib.image + at, data + at, got);
    lib.dataEnd = static_cast<uint32_t>(at + got);
    lastHadData = (r == kReads - 1);
  }
  lib.fileSize = static_cast<uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
  ApplyTruncation(lib, lastHadData);
}

void TakeFileSize(Program& p) {
  uint32_t pos = 0;
  if (!DosSeek(p.m, p.lib.handle, 0, 2, &pos)) ErrorExit(p, Msg(kMsgSeekError));
  p.lib.fileSize = pos;
}

void IndexLibrary(Program& p) {
  Library& lib = p.lib;
  // The pass starts from the built-in values, so it gives the same result
  // however often it runs.
  SettingsDefaults(p.settings);
  p.clock.idleLimit = 0;
  std::memset(lib.items, 0, sizeof lib.items);
  for (auto& s : p.pages.section) {
    s.present = false;
    s.pos = 0;
    std::memset(s.name, ' ', sizeof s.name);
  }
  p.pages.lineCount = 0;
  lib.lineCounter = 0;
  lib.cursor = 0;
  int count = 0;
  while (ReadLine(lib)) {
    ++lib.lineCounter;
    const uint16_t pos = static_cast<uint16_t>(lib.lineStart);
    switch (lib.lineBuf[0]) {
      case '/':
        lib.items[count].pos = pos;
        lib.items[count].line = static_cast<uint16_t>(lib.lineCounter);
        if (++count == kItems) goto done;
        break;
      case '*':
        ReadPageLine(p, lib.lineBuf, lib.lineLen, pos);
        break;
      case '#':
        ParseSettingLine(p, lib.lineBuf, TextLength(lib), pos);
        break;
      default:
        break;
    }
  }
done:
  lib.cursor = 0;
  p.life.recordAllowed = HasResumeRecord(lib);
}

void ApplyResumeRecord(Program& p) {
  Selection& sel = p.sel;
  sel.currentPage = 0;
  sel.currentRow = 2;
  sel.selectedIndex = 0;
  sel.previousPage = 0;
  const int page = RecordField(p.lib, 0);
  if (page < 1 || page > 10) return;
  int position = RecordField(p.lib, 2);
  if (position < 1 || position > 20) position = 1;
  sel.currentPage = page - 1;
  sel.previousPage = sel.currentPage;
  sel.currentRow = position + 1;
  sel.selectedIndex = sel.currentPage * 20 + position - 1;
}

void BuildResumeRecord(int page, int row, int x, int y, uint8_t out[12]) {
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

bool WriteResumeRecord(Program& p, uint16_t handle, int bytes) {
  if (!HasResumeRecord(p.lib)) return true;  // nothing of the user's is overwritten
  if (bytes < 0) bytes = 0;
  if (bytes > kRecordLen) bytes = kRecordLen;
  int x = 0, y = 0;
  PointerForRecord(p, &x, &y);
  uint8_t rec[kRecordLen];
  BuildResumeRecord(p.sel.currentPage, p.sel.currentRow, x, y, rec);
  uint32_t at = 0;
  if (!DosSeek(p.m, handle, 0, 0, &at)) return false;
  DosWrite(p.m, handle, rec, static_cast<uint32_t>(bytes));
  return true;
}

}  // namespace qk

// Loading the library into its image, the index pass and the resume record.
#include "library/loader.h"

#include <cstring>

#include "core/bytes.h"
#include "core/ends.h"
#include "core/program.h"
#include "core/record.h"
#include "library/page_files.h"
#include "library/setting_lines.h"
#include "platform/dos.h"

namespace qk {

namespace {

constexpr int kReads = kImageSize / kBlock;  // 56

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
  // The blocks land one after another in the image: read at once.
  DosReadAhead(p.m, lib.handle, lib.image, kImageSize);
  bool lastHadData = false;
  for (int r = 0; r < kReads; ++r) {
    // Every block has its fixed place, whatever the read before returned.
    const int32_t n = DosRead(p.m, lib.handle, lib.image + r * kBlock, kBlock);
    if (n < 0) {
      // A library that cannot be read whole must not be taken for a short
      // one: a later rewrite would lose everything not read.
      ErrorExit(p, Msg(Txt(p).readError));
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
  if (!DosSeek(p.m, p.lib.handle, 0, 2, &pos)) ErrorExit(p, Msg(Txt(p).seekError));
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
  const int page = RecordNumber(p.lib, 0);
  if (page < 1 || page > 10) return;
  int position = RecordNumber(p.lib, 2);
  if (position < 1 || position > 20) position = 1;
  sel.currentPage = page - 1;
  sel.previousPage = sel.currentPage;
  sel.currentRow = position + 1;
  sel.selectedIndex = sel.currentPage * 20 + position - 1;
}

}  // namespace qk

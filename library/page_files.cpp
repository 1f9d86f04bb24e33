// Page sections: their names, the page-file names and paths, page edit and
// page load.
#include "library/page_files.h"

#include <cstring>

#include "core/bytes.h"
#include "core/ends.h"
#include "core/program.h"
#include "library/rewrite.h"
#include "platform/dos.h"
#include "platform/sjis.h"

namespace qk {

namespace {

constexpr int kPiece = 128;
constexpr uint32_t kRoom = 56594;

bool SingleByteChar(uint8_t b) { return (b >= 0x20 && b <= 0x7F) || (b >= 0xA0 && b <= 0xDF); }

}  // namespace

void ReadPageLine(Program& p, const uint8_t* line, int len, uint16_t pos) {
  Pages& pg = p.pages;
  if (pg.lineCount >= kSections) return;
  PageSection& s = pg.section[pg.lineCount++];
  s.present = true;
  s.pos = pos;
  std::memset(s.name, ' ', sizeof s.name);
  // A line end of either kind ends the name: an LF in a name would split
  // every batch line that carries the page-file path.
  int copied = 0;
  while (copied < 6 && 1 + copied < len) {
    const uint8_t b = line[1 + copied];
    if (b == kCR || b == kLF) return;
    s.name[copied++] = b;
  }
  if (copied == 6 && 7 < len && SingleByteChar(line[7])) s.name[6] = line[7];
}

int LastBackslash(const char* path, int len) {
  // Read forwards so that the second byte of a two-byte character (0x5C is
  // one) is never taken for a separator, as DOS does not take it.
  int last = -1;
  for (int i = 0; i < len; ++i) {
    const uint8_t b = static_cast<uint8_t>(path[i]);
    if (IsSjisLead(b) && i + 1 < len) {
      ++i;
      continue;
    }
    if (b == '\\') last = i;
  }
  return last;
}

void DerivePageDirectory(Program& p) {
  const Paths& paths = p.paths;
  const int i = LastBackslash(paths.libPath, paths.libPathLen);
  if (i < 1) ErrorExit(p, Msg(Txt(p).error));
  std::memcpy(p.pages.dir, paths.libPath, static_cast<size_t>(i + 1));
  p.pages.dir[i + 1] = '\0';
  p.pages.dirLen = i + 1;
}

bool PageFileName(Program& p, int section) {
  Pages& pg = p.pages;
  pg.fileName[0] = '\0';
  pg.filePath[0] = '\0';
  if (section < 0 || section >= kSections) return false;
  const uint8_t* name = pg.section[section].name;
  int n = 0;
  for (int i = 0; i < 7; ++i) {
    const uint8_t b = name[i];
    if (b == ' ' || b == '\t') continue;
    if (b == 0x81 && i + 1 < 7 && name[i + 1] == 0x40) {
      ++i;
      continue;
    }
    pg.fileName[n++] = static_cast<char>(b);
  }
  std::memcpy(pg.fileName + n, ".LB", 4);
  n += 3;
  // A path that does not fit its 40 bytes names no file we can open.
  if (pg.dirLen + n > kPathBuf - 1) return false;
  std::memcpy(pg.filePath, pg.dir, static_cast<size_t>(pg.dirLen));
  std::memcpy(pg.filePath + pg.dirLen, pg.fileName, static_cast<size_t>(n + 1));
  return true;
}

int SectionOfPage(int page) {
  if (page < 0) return 1;
  return page >= 9 ? 10 : page + 1;
}

bool CheckRoom(const Program& p) { return p.lib.fileSize < kRoom; }

void PageLoad(Program& p, int section) {
  if (!CheckRoom(p)) ErrorExit(p, Msg(Txt(p).noRoom));
  if (!PageFileName(p, section)) ErrorExit(p, Msg(Txt(p).noPageFile));
  const Pages& pg = p.pages;
  const uint16_t h = DosOpen(p.m, pg.filePath, 2);
  if (h == 0) ErrorExit(p, Msg(Txt(p).noPageFile));
  p.life.handles[kPageFile] = h;
  // Without its own page line the section has no place in the library to
  // be replaced; refuse before anything is touched.
  if (!pg.section[section].present) ErrorExit(p, Msg(Txt(p).error));

  // A section without a page line after it runs to the end of the library,
  // as P12 does: nothing of the old library follows the page file then.
  const bool tail = section < kSections - 1 && pg.section[section + 1].present &&
                    pg.section[section + 1].pos > pg.section[section].pos;

  RewriteBegin(p);
  RewriteWriteRange(p, 0, pg.section[section].pos);
  uint8_t piece[kPiece];
  uint8_t last = 0, beforeLast = 0;
  uint32_t total = 0;
  while (true) {
    const int32_t n = DosRead(p.m, h, piece, kPiece);
    if (n < 0) RewriteFail(p, Msg(Txt(p).readError));
    if (n == 0) break;
    const uint32_t got = static_cast<uint32_t>(n > kPiece ? kPiece : n);
    RewriteWrite(p, piece, got);
    beforeLast = got >= 2 ? piece[got - 2] : last;
    last = piece[got - 1];
    total += got;
  }
  // The page file's end mark is overwritten by what follows; a page file
  // without one loses nothing. A last line without its CR LF gets one, so
  // that the next page line stays a line of its own, and a library always
  // ends with its end mark.
  static constexpr uint8_t kMark[1] = {kEndMark};
  const bool endsInMark = total > 0 && last == kEndMark;
  const bool hasText = endsInMark ? total > 1 : total > 0;
  const uint8_t textEnd = endsInMark ? beforeLast : last;
  const bool addLineEnd = hasText && textEnd != kLF;
  if (endsInMark && (tail || addLineEnd)) {
    uint32_t at = 0;
    if (!DosSeek(p.m, p.life.handles[kNewLibrary], -1, 2, &at)) RewriteFail(p, Msg(Txt(p).writeError));
  }
  if (addLineEnd) RewriteWrite(p, kCrLf, 2);
  if (tail) {
    RewriteWriteRange(p, pg.section[section + 1].pos, p.lib.loadedEnd);
  } else if (!endsInMark || addLineEnd) {
    RewriteWrite(p, kMark, 1);
  }
}

}  // namespace qk

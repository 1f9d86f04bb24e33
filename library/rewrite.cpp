// The library rewrite: backup, new file, resume record, the new file put in
// place. The restart that follows is the caller's.
#include "library/rewrite.h"

#include <cstring>

#include "core/ends.h"
#include "core/program.h"
#include "core/record.h"
#include "library/page_files.h"
#include "platform/dos.h"

namespace qk {

void RewriteWrite(Program& p, const uint8_t* b, uint32_t n) {
  if (n == 0) return;
  const int32_t w = DosWrite(p.m, p.life.handles[kNewLibrary], b, n);
  if (w < 0 || static_cast<uint32_t>(w) != n) RewriteFail(p, Msg(Txt(p).writeError));
}

bool BackupName(const char* libPath, char* out) {
  // The extension is looked for in the file name only: a dot in a folder
  // name must not send the backup out of the library's folder, where it
  // would replace some other file.
  int len = 0;
  while (len < kPathBuf && libPath[len] != '\0') ++len;
  if (len >= kPathBuf) return false;
  int nameStart = LastBackslash(libPath, len) + 1;
  if (nameStart == 0 && len >= 2 && libPath[1] == ':') nameStart = 2;
  int dot = -1;
  for (int i = nameStart; i < len; ++i)
    if (libPath[i] == '.') {
      dot = i;
      break;
    }
  const int stem = dot >= 0 ? dot : len;
  if (stem + 5 > kPathBuf) return false;  // ".BAK" and the NUL
  std::memcpy(out, libPath, static_cast<size_t>(stem));
  std::memcpy(out + stem, ".BAK", 5);
  // A library that already bears the backup's name has no backup name:
  // deleting the "old backup" would delete the library itself.
  for (int i = 0;; ++i) {
    uint8_t a = static_cast<uint8_t>(libPath[i]), b = static_cast<uint8_t>(out[i]);
    if (a >= 'a' && a <= 'z') a = static_cast<uint8_t>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 32);
    if (a != b) return true;
    if (a == 0) return false;
  }
}

void TempName(const char* backupPath, char* out) {
  std::memcpy(out, backupPath, kPathBuf);
  const size_t n = strnlen(out, kPathBuf);  // ends in ".BAK"
  std::memcpy(out + n - 3, "$$$", 3);
}

[[noreturn]] void RewriteFail(Program& p, Message msg) {
  uint16_t& h = p.life.handles[kNewLibrary];
  if (h != 0) {
    DosClose(p.m, h);
    h = 0;
    DosReplaceAbandon(p.m, p.paths.replace);
  }
  ErrorExit(p, msg);
}

// The library is never taken away from its name: the backup is another
// name for the old content, the new content is written under a name of its
// own and replaces the library in one step once it is whole (see
// DosReplace). A stop at any moment leaves the library old or new, whole.
void RewriteBegin(Program& p) {
  Paths& paths = p.paths;
  if (!BackupName(paths.libPath, paths.backupPath)) ErrorExit(p, Msg(Txt(p).renameError));
  TempName(paths.backupPath, paths.tempPath);
  if (!DosReplacePrepare(p.m, p.lib.handle, paths.libPath, paths.backupPath, paths.tempPath, &paths.replace) ||
      !DosReplaceBackup(p.m, paths.replace))
    ErrorExit(p, Msg(Txt(p).renameError));
  const uint16_t h = DosReplaceCreate(p.m, paths.replace);
  if (h == 0) ErrorExit(p, Msg(Txt(p).createError));
  p.life.handles[kNewLibrary] = h;
}

void RewriteWriteRange(Program& p, uint32_t from, uint32_t to) {
  const uint32_t limit = LoadedEnd(p.lib);
  if (to > limit) to = limit;
  if (from >= to) return;
  RewriteWrite(p, p.lib.image + from, to - from);
}

void RewriteWriteImage(Program& p) {
  const Library& lib = p.lib;
  const uint32_t limit = LoadedEnd(p.lib);
  if (lib.truncated) {
    RewriteWriteRange(p, 0, limit);
    return;
  }
  // Whole blocks as far as the file's size holds them, then the rest up to
  // and including the first end mark.
  const uint32_t size = lib.fileSize < limit ? lib.fileSize : limit;
  const uint32_t whole = size / kBlock * kBlock;
  RewriteWriteRange(p, 0, whole);
  uint32_t end = whole;
  while (end < limit) {
    if (lib.image[end++] == kEndMark) break;
  }
  RewriteWriteRange(p, whole, end);
}

void RewriteCommit(Program& p, RecordPointer at) {
  const uint16_t h = p.life.handles[kNewLibrary];
  if (HasResumeRecord(p.lib)) {
    uint8_t rec[kRecordLen];
    BuildResumeRecord(p.sel.currentPage, p.sel.currentRow, at.x, at.y, rec);
    uint32_t pos = 0;
    if (!DosSeek(p.m, h, 0, 0, &pos)) RewriteFail(p, Msg(Txt(p).writeError));
    RewriteWrite(p, rec, kRecordLen);
  }
  if (!DosCommitFile(p.m, h)) RewriteFail(p, Msg(Txt(p).writeError));
  if (!DosReplaceCommit(p.m, p.paths.replace)) RewriteFail(p, Msg(Txt(p).renameError));
}

// A host tool reports the step on stderr, in English.
bool RewriteFile(Machine& m, const char* path, const uint8_t* data, uint32_t n, Message* failed) {
  char backupPath[kPathBuf], tempPath[kPathBuf];
  if (!BackupName(path, backupPath)) {
    *failed = Msg(kEnglishTexts.renameError);
    return false;
  }
  TempName(backupPath, tempPath);
  // The same steps as a rewrite of the open library; a file made anew has
  // no old content to keep and takes its name only if it is still free.
  const uint16_t old = DosOpen(m, path, 0);
  DosReplace r{};
  uint16_t h = 0;
  if (old != 0) {
    if (!DosReplacePrepare(m, old, path, backupPath, tempPath, &r) || !DosReplaceBackup(m, r)) {
      DosClose(m, old);
      *failed = Msg(kEnglishTexts.renameError);
      return false;
    }
    h = DosReplaceCreate(m, r);
  } else {
    DosDelete(m, tempPath);  // left by an edit that was stopped
    h = DosCreate(m, tempPath, 0);
  }
  bool ok = h != 0;
  if (!ok) *failed = Msg(kEnglishTexts.createError);
  if (ok) {
    const int32_t w = n ? DosWrite(m, h, data, n) : 0;
    ok = w >= 0 && static_cast<uint32_t>(w) == n && DosCommitFile(m, h);
    ok = DosClose(m, h) && ok;
    if (!ok) *failed = Msg(kEnglishTexts.writeError);
  }
  if (ok) {
    ok = old != 0 ? DosReplaceCommit(m, r) : DosRename(m, tempPath, path);
    if (!ok) *failed = Msg(kEnglishTexts.renameError);
  }
  if (!ok && h != 0) {
    if (old != 0) DosReplaceAbandon(m, r);
    else DosDelete(m, tempPath);
  }
  if (old != 0) DosClose(m, old);
  return ok;
}

}  // namespace qk

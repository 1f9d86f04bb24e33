// The library rewrite: backup, new file, resume record, restart.
#include "library/rewrite.h"

#include <cstring>

#include "app/lifecycle.h"
#include "app/mouse.h"
#include "app/program.h"
#include "exec/launcher.h"
#include "library/loader.h"
#include "library/page_files.h"
#include "platform/dos.h"

namespace qk {

namespace {

constexpr int kRecordLen = 12;

void WriteChecked(Program& p, const uint8_t* b, uint32_t n) {
  if (n == 0) return;
  const int32_t w = DosWrite(p.m, p.life.handles[kNewLibrary], b, n);
  if (w < 0 || static_cast<uint32_t>(w) != n) RewriteFail(p, Msg(kMsgWriteError));
}

// The new content is written under this name (the backup's with "$$$" for
// "BAK") and put under the library's name only once it is whole: a pass
// stopped half way then leaves no partial library that the next start would
// load as the library, and whose rewrite would replace the one good copy,
// the backup, with it.
void NewFilePath(const char* backupPath, char* out) {
  std::memcpy(out, backupPath, kPathBuf);
  const size_t n = strnlen(out, kPathBuf);  // ends in ".BAK"
  std::memcpy(out + n - 3, "$$$", 3);
}

// The steps every rewrite takes, for the library of a pass and for a file
// that `qk edit` writes: the old file becomes the backup before anything
// empties it, and the new content is created under the temporary name.
// Returns the new file's handle, 0 with *failed set.
uint16_t BackUpAndCreate(Machine& m, const char* path, char* backupPath, Message* failed) {
  if (!BackupName(path, backupPath)) {
    *failed = Msg(kMsgRenameError);
    return 0;
  }
  DosDelete(m, backupPath);
  // Creating the library anew empties it: that may happen only once the old
  // content is safe under the backup name.
  if (!DosRename(m, path, backupPath)) {
    *failed = Msg(kMsgRenameError);
    return 0;
  }
  char newPath[kPathBuf];
  NewFilePath(backupPath, newPath);
  DosDelete(m, newPath);  // left by a pass that was stopped
  const uint16_t h = DosCreate(m, newPath, 0);
  if (h == 0) *failed = Msg(kMsgCreateError);
  return h;
}

// The new content, whole, takes the file's name.
bool PutInPlace(Machine& m, const char* path, const char* backupPath) {
  char newPath[kPathBuf];
  NewFilePath(backupPath, newPath);
  return DosRename(m, newPath, path);
}

uint32_t Limit(const Program& p) {
  const uint32_t end = p.lib.loadedEnd;
  return end < static_cast<uint32_t>(kImageSize) ? end : static_cast<uint32_t>(kImageSize);
}

}  // namespace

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

[[noreturn]] void RewriteFail(Program& p, Message msg) {
  uint16_t& h = p.life.handles[kNewLibrary];
  if (h != 0) {
    DosClose(p.m, h);
    h = 0;
    char newPath[kPathBuf];
    NewFilePath(p.paths.backupPath, newPath);
    DosDelete(p.m, newPath);
  }
  ErrorExit(p, msg);
}

void RewriteBegin(Program& p) {
  Message failed{};
  const uint16_t h = BackUpAndCreate(p.m, p.paths.libPath, p.paths.backupPath, &failed);
  if (h == 0) ErrorExit(p, failed);
  p.life.handles[kNewLibrary] = h;
}

void RewriteWriteRange(Program& p, uint32_t from, uint32_t to) {
  const uint32_t limit = Limit(p);
  if (to > limit) to = limit;
  if (from >= to) return;
  WriteChecked(p, p.lib.image + from, to - from);
}

void RewriteWriteImage(Program& p) {
  const Library& lib = p.lib;
  const uint32_t limit = Limit(p);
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

[[noreturn]] void RewriteFinish(Program& p) {
  const uint16_t h = p.life.handles[kNewLibrary];
  if (HasResumeRecord(p.lib)) {
    int x = 0, y = 0;
    PointerForRecord(p, &x, &y);
    uint8_t rec[kRecordLen];
    BuildResumeRecord(p.sel.currentPage, p.sel.currentRow, x, y, rec);
    uint32_t at = 0;
    if (!DosSeek(p.m, h, 0, 0, &at)) RewriteFail(p, Msg(kMsgWriteError));
    WriteChecked(p, rec, kRecordLen);
  }
  if (!PutInPlace(p.m, p.paths.libPath, p.paths.backupPath)) RewriteFail(p, Msg(kMsgRenameError));
  WriteRestartBatch(p);
  ConsoleText(p, "\x1b[>5h");
  ConsoleText(p, "\x1b[>1h");
  ConsoleText(p, "\x1b[2J");
  ConsoleText(p, "\x1b[10;30H");
  static constexpr auto kConverting = Sjis(u8"変換中です．．．");
  ConsoleText(p, kConverting);
  ConsoleText(p, "\x1b[1;1H");
  Shutdown(p);
}

bool RewriteFile(Machine& m, const char* path, const uint8_t* data, uint32_t n, Message* failed) {
  char backupPath[kPathBuf];
  const uint16_t old = DosOpen(m, path, 0);
  uint16_t h = 0;
  if (old != 0) {
    DosClose(m, old);
    h = BackUpAndCreate(m, path, backupPath, failed);
  } else if (BackupName(path, backupPath)) {
    // A file made anew has no old content to keep.
    char newPath[kPathBuf];
    NewFilePath(backupPath, newPath);
    h = DosCreate(m, newPath, 0);
    if (h == 0) *failed = Msg(kMsgCreateError);
  } else {
    *failed = Msg(kMsgRenameError);
  }
  if (h == 0) {
    // A backup made before the create failed goes back under the name.
    if (old != 0) {
      const uint16_t still = DosOpen(m, path, 0);
      if (still != 0) DosClose(m, still);
      else DosRename(m, backupPath, path);
    }
    return false;
  }
  const int32_t w = n ? DosWrite(m, h, data, n) : 0;
  const bool closed = DosClose(m, h);
  char newPath[kPathBuf];
  NewFilePath(backupPath, newPath);
  const bool whole = w >= 0 && static_cast<uint32_t>(w) == n && closed;
  if (whole && PutInPlace(m, path, backupPath)) return true;
  // Nothing is left half done: the old content goes back under its name.
  DosDelete(m, newPath);
  if (old != 0) DosRename(m, backupPath, path);
  *failed = whole ? Msg(kMsgRenameError) : Msg(kMsgWriteError);
  return false;
}

[[noreturn]] void LibraryRewrite(Program& p) {
  RewriteBegin(p);
  RewriteWriteImage(p);
  RewriteFinish(p);
}

}  // namespace qk

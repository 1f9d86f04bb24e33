// Replacing a file whole so that its name never holds a part of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/machine.h"

namespace qk {

namespace {

// `file` with the extension of its name (from the name's first dot) replaced
// by `ext`, or ".ext" appended when the name has none: the rule of the DOS
// backup name, on the host name of a link's target.
bool Beside(const char* file, const char* ext, char* out) {
  const char* slash = std::strrchr(file, '/');
  const char* name = slash ? slash + 1 : file;
  const char* dot = std::strchr(name, '.');
  const int stem = static_cast<int>((dot ? dot : name + std::strlen(name)) - file);
  const int n = std::snprintf(out, kHostPath, "%.*s.%s", stem, file, ext);
  return n > 0 && n < kHostPath;
}

// The owner and group where the process may set them (root, or a group it
// belongs to), then the permission bits, which a change of owner may clear.
// A failure leaves the file at 0600, never wider than the original.
void KeepOwnerAndMode(int fd, const struct stat& st) {
  bool ok = true;
  if (st.st_uid != geteuid() || st.st_gid != getegid())
    ok = fchown(fd, st.st_uid, st.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
  ok = fchmod(fd, st.st_mode & 07777) == 0 && ok;
  static_cast<void>(ok);  // best effort, as a copy made by hand would be
}

bool WriteAll(int fd, const char* buf, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, buf, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    buf += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The backup as a copy, for file systems without hard links.
bool CopyFile(const char* from, const char* to) {
  const int in = open(from, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat st;
  int out = -1;
  if (fstat(in, &st) == 0 && S_ISREG(st.st_mode))
    out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = out >= 0;
  if (ok) KeepOwnerAndMode(out, st);
  char buf[8192];
  while (ok) {
    const ssize_t r = read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = r == 0;
      break;
    }
    ok = WriteAll(out, buf, static_cast<size_t>(r));
  }
  close(in);
  if (out >= 0 && close(out) != 0) ok = false;
  if (!ok && out >= 0) unlink(to);
  return ok;
}

}  // namespace

bool DosReplacePrepare(Machine& m, uint16_t h, const char* path, const char* backupPath,
                       const char* tempPath, DosReplace* r) {
  Dos& d = m.dos;
  DosFile* f = FileOf(d, h);
  char named[kHostPath];
  struct stat link;
  if (!f || !ResolveDosPath(d, path, named, sizeof named) || lstat(named, &link) != 0) return false;
  if (S_ISLNK(link.st_mode)) {
    static_assert(kHostPath >= PATH_MAX);
    if (!realpath(named, r->target)) return false;
    if (!Beside(r->target, "BAK", r->backup) || !Beside(r->target, "$$$", r->temp)) return false;
  } else {
    std::memcpy(r->target, named, sizeof named);
    if (!ResolveDosPath(d, backupPath, r->backup, kHostPath) || !ResolveDosPath(d, tempPath, r->temp, kHostPath))
      return false;
  }
  // The name must still lead to the file that was read: whatever took its
  // place during the pass is not ours to replace.
  struct stat open, now;
  if (fstat(f->fd, &open) != 0 || stat(r->target, &now) != 0) return false;
  if (open.st_dev != now.st_dev || open.st_ino != now.st_ino) return false;
  // Deleting an old backup or a stale temporary file of the library's own
  // name would delete the library (a file system may not tell case).
  return !AsciiCaseEqual(r->backup, r->target) && !AsciiCaseEqual(r->temp, r->target);
}

bool DosReplaceBackup(Machine& m, const DosReplace& r) {
  if (Faulted(m.dos, DosOp::Rename)) return false;
  DirCacheForget(m.dos.dirs);
  struct stat st;
  if (lstat(r.backup, &st) == 0) {
    if (S_ISDIR(st.st_mode) || unlink(r.backup) != 0) return false;
  }
  if (link(r.target, r.backup) == 0) return true;
  return CopyFile(r.target, r.backup);
}

uint16_t DosReplaceCreate(Machine& m, const DosReplace& r) {
  Dos& d = m.dos;
  if (Faulted(d, DosOp::Create)) return 0;
  const int slot = FreeSlot(d);
  struct stat st;
  if (slot < 0 || stat(r.target, &st) != 0) return 0;
  DirCacheForget(d.dirs);
  unlink(r.temp);  // left by a pass that was stopped
  // 0600 until the file's own bits are set: the content may be private.
  const int fd = open(r.temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  KeepOwnerAndMode(fd, st);
  return Install(d, slot, fd);
}

bool DosCommitFile(Machine& m, uint16_t h) {
  Dos& d = m.dos;
  if (Faulted(d, DosOp::Write)) return false;
  DosFile* f = FileOf(d, h);
  return f && fsync(f->fd) == 0;
}

bool DosReplaceCommit(Machine& m, const DosReplace& r) {
  if (Faulted(m.dos, DosOp::Rename)) return false;
  DirCacheForget(m.dos.dirs);
  return rename(r.temp, r.target) == 0;
}

bool DosReplaceAbandon(Machine& m, const DosReplace& r) {
  if (Faulted(m.dos, DosOp::Delete)) return false;
  DirCacheForget(m.dos.dirs);
  return unlink(r.temp) == 0;
}

bool DosRegularFile(const Dos& d, const char* path, char* host, size_t cap) {
  struct stat st;
  return ResolveDosPath(d, path, host, cap) && stat(host, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace qk

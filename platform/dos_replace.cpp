// Replacing a file whole so that its name never holds a part of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <acl/libacl.h>
#include <attr/libattr.h>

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
// belongs to), then the permissions with the ACL, which a change of owner
// may clear, then the extended attributes. False, with the reason in
// d.notKept, when the permissions or the attributes cannot be kept: the
// new file is then left at 0600 (never wider than the original) and is
// not to be used.
bool KeepOwnerAndPermissions(Dos& d, int from, const char* fromPath, int to, const char* toPath) {
  struct stat st;
  if (fstat(from, &st) != 0) {
    d.notKept = "the file's permissions cannot be read";
    return false;
  }
  if (st.st_uid != geteuid() || st.st_gid != getegid())
    if (fchown(to, st.st_uid, st.st_gid) != 0 && fchown(to, static_cast<uid_t>(-1), st.st_gid) != 0) {
      // Best effort, as a copy made by hand would be: the new file is the
      // user's own with the same bits.
    }
  // With an ACL the group bits are its mask: the bits alone would give the
  // owning group what only the named entries had.
  if (perm_copy_fd(fromPath, from, toPath, to, nullptr) != 0) {
    fchmod(to, 0600);
    d.notKept = "its ACL cannot be kept on the new file";
    return false;
  }
  if (attr_copy_fd(fromPath, from, toPath, to, nullptr, nullptr) != 0) {
    fchmod(to, 0600);
    d.notKept = "its extended attributes cannot be kept on the new file";
    return false;
  }
  return true;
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
bool CopyFile(Dos& d, const char* from, const char* to) {
  const int in = open(from, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat st;
  int out = -1;
  if (fstat(in, &st) == 0 && S_ISREG(st.st_mode))
    out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = out >= 0 && KeepOwnerAndPermissions(d, in, from, out, to);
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
  m.dos.notKept = nullptr;
  if (Faulted(m.dos, DosOp::Rename)) return false;
  DirCacheForget(m.dos.dirs);
  struct stat st;
  if (lstat(r.backup, &st) == 0) {
    if (S_ISDIR(st.st_mode) || unlink(r.backup) != 0) return false;
  }
  if (link(r.target, r.backup) == 0) return true;
  return CopyFile(m.dos, r.target, r.backup);
}

uint16_t DosReplaceCreate(Machine& m, const DosReplace& r) {
  Dos& d = m.dos;
  d.notKept = nullptr;
  if (Faulted(d, DosOp::Create)) return 0;
  const int slot = FreeSlot(d);
  if (slot < 0) return 0;
  const int from = open(r.target, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (from < 0) return 0;
  DirCacheForget(d.dirs);
  unlink(r.temp);  // left by a pass that was stopped
  // 0600 until the file's own permissions are set: the content may be
  // private.
  const int fd = open(r.temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const bool kept = fd >= 0 && KeepOwnerAndPermissions(d, from, r.target, fd, r.temp);
  close(from);
  if (!kept) {
    if (fd >= 0) {
      close(fd);
      unlink(r.temp);
    }
    return 0;
  }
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

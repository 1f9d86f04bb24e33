// The batch folder of one loop. Linux is not single-tasking: two loops on
// one QK.BAT and QK$.BAT would run each other's batches. A loop without a
// QKTMP of the user's gets a private folder, reached through a drive letter
// of its own so that QKTMP stays a short DOS path, and removed at the end.
// Every loop holds a lock on its folder for its whole life, private or
// not, so no other loop ever writes there; a private folder whose lock is
// free belongs to a loop that is gone (killed) and the next loop removes
// it. A qk started from inside a loop's item inherits that loop's QKTMP; it
// knows it is nested from QKLOOP, which names the outer loop's QKTMP, and
// runs as a loop of its own on a private folder.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/batch.h"

namespace qk {
namespace {

// A per-user folder that only its owner can use: made when missing, and
// refused when it is anything else (a link, another user's, open to others).
bool OwnFolder(const char* path) {
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return false;
  struct stat sb;
  if (lstat(path, &sb) != 0 || !S_ISDIR(sb.st_mode) || sb.st_uid != getuid()) return false;
  return (sb.st_mode & 077) == 0 || chmod(path, 0700) == 0;
}

// The per-user folder of the private batch folders; made when `make`.
bool PrivateBase(char* out, size_t cap, bool make = true) {
  auto usable = [&](const char* path) {
    struct stat sb;
    if (make) return OwnFolder(path);
    return lstat(path, &sb) == 0 && S_ISDIR(sb.st_mode) && sb.st_uid == getuid() && (sb.st_mode & 077) == 0;
  };
  const char* run = getenv("XDG_RUNTIME_DIR");
  struct stat sb;
  if (run && run[0] == '/' && stat(run, &sb) == 0 && S_ISDIR(sb.st_mode)) {
    int n = snprintf(out, cap, "%s/qk", run);
    if (n > 0 && static_cast<size_t>(n) < cap && usable(out)) return true;
  }
  const char* tmp = getenv("TMPDIR");
  if (!tmp || tmp[0] != '/') tmp = "/tmp";
  int n = snprintf(out, cap, "%s/qk-%u", tmp, static_cast<unsigned>(getuid()));
  return n > 0 && static_cast<size_t>(n) < cap && usable(out);
}

bool ExistingPrivateBase(char* out, size_t cap) { return PrivateBase(out, cap, false); }

int RemoveEntry(const char* path, const struct stat*, int type, FTW*) {
  if (type == FTW_DP) rmdir(path);
  else unlink(path);
  return 0;
}

// The folder locked for this process, or -1 (errno tells why). A private
// folder is never reached through a link (`own`); the user's QKTMP may be.
int LockFolder(const char* path, bool own) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (own ? O_NOFOLLOW : 0));
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// Private folders whose loop is gone: nobody holds their lock. A folder
// only gets its "loop-" name once its lock is held, so one that is being
// made is never taken for a stale one.
void RemoveStaleFolders(const char* base) {
  DIR* d = opendir(base);
  if (!d) return;
  char path[kHostPath];
  while (dirent* e = readdir(d)) {
    if (strncmp(e->d_name, "loop-", 5) != 0) continue;
    int n = snprintf(path, sizeof path, "%s/%s", base, e->d_name);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path) continue;
    int fd = LockFolder(path, true);
    if (fd < 0) continue;
    nftw(path, RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
    close(fd);
  }
  closedir(d);
}

// A new private folder below `base`, locked, named base/loop-XXXXXX.
bool MakePrivateFolder(BatchState& st, const char* base) {
  char fresh[kHostPath];
  snprintf(fresh, sizeof fresh, "%s/new-XXXXXX", base);
  if (!mkdtemp(fresh)) return false;
  st.lockFd = LockFolder(fresh, true);
  snprintf(st.privateFolder, sizeof st.privateFolder, "%s/loop-%s", base, fresh + strlen(base) + 5);
  if (st.lockFd < 0 || rename(fresh, st.privateFolder) != 0) {
    int e = errno;
    rmdir(fresh);
    if (st.lockFd >= 0) close(st.lockFd);
    st.lockFd = -1;
    st.privateFolder[0] = 0;
    errno = e;
    return false;
  }
  return true;
}

// QKLOOP names this loop's QKTMP for what it runs; what it held before is
// kept for ReleaseBatchFolder.
bool SetLoopVariable(BatchState& st, const char* value) {
  if (!st.loopSet) {
    const char* was = getenv(kLoopVariable);
    st.outerLoopSet = was != nullptr && strlen(was) < sizeof st.outerLoop;
    if (st.outerLoopSet) snprintf(st.outerLoop, sizeof st.outerLoop, "%s", was);
    st.loopSet = true;
  }
  return setenv(kLoopVariable, value, 1) == 0;
}

}  // namespace

char FreeDrive(const BatchState& st) {
  for (int d = 25; d >= 0; --d)
    if (DosDriveRoot(st.drives, d)[0] == 0) return static_cast<char>('A' + d);
  return 0;
}

bool MapDrive(BatchState& st, char letter, const char* folder) {
  char name[] = "QKDRIVE_A";
  name[8] = letter;
  if (setenv(name, folder, 1) != 0) return false;
  LoadDrives(st);
  return true;
}

bool PrepareBatchFolder(BatchState& st) {
  const char* tmp = getenv("QKTMP");
  const char* outer = getenv(kLoopVariable);
  // The QKTMP an outer loop handed down is that loop's, never this one's.
  if (tmp && !(outer && strcmp(outer, tmp) == 0)) {
    char host[kHostPath], sj[kHostPath];
    if (!ResolveDosPath(st.drives, &st.dirs, DosVariable(st, "QKTMP", sj, sizeof sj), host, sizeof host)) {
      BatchMessage("the batch folder's drive is not mapped", tmp);
      return false;
    }
    st.lockFd = LockFolder(host, false);
    if (st.lockFd < 0) {
      char what[kHostPath + 64];
      snprintf(what, sizeof what, "QKTMP=%s (%s)", tmp, host);
      if (errno == EWOULDBLOCK)
        BatchMessage("the batch folder is in use by another qk loop (unset QKTMP for a folder of this loop's own)", what);
      else
        BatchMessage("the batch folder does not exist", what);
      return false;
    }
    char base[kHostPath - 32];
    if (ExistingPrivateBase(base, sizeof base)) RemoveStaleFolders(base);
    return SetLoopVariable(st, tmp);
  }
  char base[kHostPath - 32];
  if (!PrivateBase(base, sizeof base)) {
    BatchMessage("no private folder for the batch files (set QKTMP)", base);
    return false;
  }
  RemoveStaleFolders(base);
  char letter = FreeDrive(st);
  if (letter == 0 || !MakePrivateFolder(st, base)) {
    BatchMessage(letter == 0 ? "no free drive letter for the batch folder" : strerror(errno), base);
    return false;
  }
  char value[] = "A:\\";
  value[0] = letter;
  if (!MapDrive(st, letter, st.privateFolder) || setenv("QKTMP", value, 1) != 0 ||
      !SetLoopVariable(st, value)) {
    BatchMessage(strerror(errno), st.privateFolder);
    return false;
  }
  return true;
}

void ReleaseBatchFolder(BatchState& st) {
  // Removed while still locked: no other loop takes it half gone.
  if (st.privateFolder[0]) nftw(st.privateFolder, RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
  st.privateFolder[0] = 0;
  if (st.lockFd >= 0) close(st.lockFd);
  st.lockFd = -1;
  if (st.loopSet) {
    if (st.outerLoopSet) setenv(kLoopVariable, st.outerLoop, 1);
    else unsetenv(kLoopVariable);
  }
  st.loopSet = false;
}

}  // namespace qk

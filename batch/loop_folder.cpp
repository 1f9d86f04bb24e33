// The batch folder of one loop. Linux is not single-tasking: two loops on
// one QK.BAT and QK$.BAT would run each other's batches. A loop without a
// QKTMP of the user's gets a private folder, reached through a drive letter
// of its own so that QKTMP stays a short DOS path, and removed at the end;
// a loop on the user's QKTMP holds a lock on that folder.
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

bool PrivateBase(char* out, size_t cap) {
  const char* run = getenv("XDG_RUNTIME_DIR");
  struct stat sb;
  if (run && run[0] == '/' && stat(run, &sb) == 0 && S_ISDIR(sb.st_mode)) {
    int n = snprintf(out, cap, "%s/qk", run);
    if (n > 0 && static_cast<size_t>(n) < cap && OwnFolder(out)) return true;
  }
  const char* tmp = getenv("TMPDIR");
  if (!tmp || tmp[0] != '/') tmp = "/tmp";
  int n = snprintf(out, cap, "%s/qk-%u", tmp, static_cast<unsigned>(getuid()));
  return n > 0 && static_cast<size_t>(n) < cap && OwnFolder(out);
}

int RemoveEntry(const char* path, const struct stat*, int type, FTW*) {
  if (type == FTW_DP) rmdir(path);
  else unlink(path);
  return 0;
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
  if (tmp) {
    char host[kHostPath];
    if (!ResolveDosPath(st.drives, &st.dirs, tmp, host, sizeof host)) {
      BatchMessage("the batch folder's drive is not mapped", tmp);
      return false;
    }
    st.lockFd = open(host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (st.lockFd < 0) {
      char what[kHostPath + 64];
      snprintf(what, sizeof what, "QKTMP=%s (%s)", tmp, host);
      BatchMessage("the batch folder does not exist", what);
      return false;
    }
    if (flock(st.lockFd, LOCK_EX | LOCK_NB) != 0) {
      char what[kHostPath + 64];
      snprintf(what, sizeof what, "QKTMP=%s (%s)", tmp, host);
      BatchMessage("the batch folder is in use by another qk loop (unset QKTMP for a folder of this loop's own)", what);
      return false;
    }
    return true;
  }
  char base[kHostPath - 32];
  if (!PrivateBase(base, sizeof base)) {
    BatchMessage("no private folder for the batch files (set QKTMP)", base);
    return false;
  }
  snprintf(st.privateFolder, sizeof st.privateFolder, "%s/loop-XXXXXX", base);
  char letter = FreeDrive(st);
  if (letter == 0 || !mkdtemp(st.privateFolder)) {
    BatchMessage(letter == 0 ? "no free drive letter for the batch folder" : strerror(errno), base);
    st.privateFolder[0] = 0;
    return false;
  }
  char value[] = "A:\\";
  value[0] = letter;
  if (!MapDrive(st, letter, st.privateFolder) || setenv("QKTMP", value, 1) != 0) {
    BatchMessage(strerror(errno), st.privateFolder);
    return false;
  }
  return true;
}

void ReleaseBatchFolder(BatchState& st) {
  if (st.lockFd >= 0) close(st.lockFd);
  st.lockFd = -1;
  if (st.privateFolder[0]) nftw(st.privateFolder, RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
  st.privateFolder[0] = 0;
}

}  // namespace qk

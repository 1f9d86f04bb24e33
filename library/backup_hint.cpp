// What the stderr line adds when the library cannot be opened.
#include "library/backup_hint.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/program.h"
#include "library/rewrite.h"
#include "platform/dos.h"

namespace qk {

namespace {

// A host path as one word for the shell.
size_t Quoted(const char* s, char* out, size_t cap) {
  size_t n = 0;
  // Keeps one byte back for the closing NUL and drops what does not fit; cap must be at least 1.
  auto put = [&](char c) {
    if (n + 1 < cap) out[n++] = c;
  };
  put('\'');
  for (; *s; ++s) {
    if (*s == '\'') {
      // No quote can stand inside single quotes, so the word is closed, an escaped quote added and
      // the word reopened: a'b becomes 'a'\''b'.
      for (const char* q = "'\\''"; *q; ++q) put(*q);
    } else {
      put(*s);
    }
  }
  put('\'');
  out[n] = '\0';
  return n;
}

}  // namespace

bool ReadOnlyFile(const char* host) {
  struct stat sb;
  if (stat(host, &sb) != 0) return false;
  // The mode bits are tested as well because access() grants root writing even where no write bit
  // is set.
  return (sb.st_mode & 0222) == 0 || access(host, W_OK) != 0;
}

// Returns the length of the text left in out, 0 with an empty string when there is nothing to
// advise.
size_t LibraryBackupHint(const Program& p, char* out, size_t cap) {
  if (cap == 0) return 0;
  out[0] = '\0';
  const Paths& paths = p.paths;
  char lib[kHostPath], kept[kHostPath];
  if (paths.libPathBad || !ResolveDosPath(p.m.dos, paths.libPath, lib, sizeof lib)) return 0;
  struct stat sb;
  if (stat(lib, &sb) == 0) {
    // It is there: nothing may be put in its place.
    if (!S_ISREG(sb.st_mode) || !ReadOnlyFile(lib)) return 0;
    const int n = std::snprintf(out, cap,
                                "the file is read-only, and the menu opens its library for reading and writing: "
                                "make it writable, or copy it to a library of your own and open that");
    if (n < 0) return 0;
    // snprintf returns the length it wanted, so a cut text counts as the cap - 1 bytes really
    // there.
    return static_cast<size_t>(n) < cap ? static_cast<size_t>(n) : cap - 1;
  }
  char backup[kPathBuf], temp[kPathBuf];
  if (!BackupName(paths.libPath, backup)) return 0;
  TempName(backup, temp);
  const bool isBackup = DosRegularFile(p.m.dos, backup, kept, sizeof kept);
  // The temporary file is looked up only when there is no regular backup; kept then holds the path
  // of whichever was found.
  if (!isBackup && !DosRegularFile(p.m.dos, temp, kept, sizeof kept)) return 0;
  char from[2 * kHostPath + 2], to[2 * kHostPath + 2];
  Quoted(kept, from, sizeof from);
  Quoted(lib, to, sizeof to);
  // Both forms take the same three arguments: the plain path to read, then the two quoted ones for
  // the command.
  const int n = std::snprintf(out, cap,
                              isBackup ? "the backup %s holds the library as it was before its last change; "
                                         "restore it with: cp -p %s %s"
                                       : "%s holds a change of the library that may not have been finished; "
                                         "check it, then restore it with: cp -p %s %s",
                              kept, from, to);
  if (n < 0) return 0;
  return static_cast<size_t>(n) < cap ? static_cast<size_t>(n) : cap - 1;
}

}  // namespace qk

/*
 * Looks a name up in a host folder without regard to ASCII case, trying the cheapest way first.
 * The exact spelling is probed directly, then a kept listing of the folder is searched, and only
 * then is the folder itself read. That read can fill a cache slot on the way, and both kinds of
 * scan choose through the same rule, so they agree on the answer.
 */
#include "platform/dir_cache.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <cstring>

#include "platform/dos_internal.h"
#include "platform/settled_times.h"

namespace qk {

namespace {

// The rule over one candidate name: an exact match ends the search.
bool Consider(const char* entry, const char* name, char* found, size_t cap, bool* have) {
  if (!AsciiCaseEqual(entry, name)) return false;
  size_t n = std::strlen(entry);
  if (n + 1 > cap) return false;
  if (std::strcmp(entry, name) == 0) {
    std::memcpy(found, entry, n + 1);
    *have = true;
    return true;
  }
  // Among inexact matches the lowest in byte order stays: for "readme", "README" replaces "Readme"
  // because 45h sorts before 65h.
  if (!*have || std::strcmp(entry, found) < 0) {
    std::memcpy(found, entry, n + 1);
    *have = true;
  }
  return false;
}

DirListing* Kept(DirCache& c, const char* dir, const struct stat& st) {
  for (DirListing& l : c.folder)
    if (l.used && l.dev == st.st_dev && l.ino == st.st_ino && l.mtimeNs == TimeNs(st.st_mtim) &&
        std::strcmp(l.dir, dir) == 0)
      return &l;
  return nullptr;
}

}  // namespace

bool DirFindEntry(DirCache* c, const char* dir, const char* name, char* found, size_t cap) {
  const char* path = *dir ? dir : "/";
  // The exact spelling needs no scan: it wins whenever it exists.
  char exact[kDirCachePath + 256];
  size_t dl = std::strlen(dir), nl = std::strlen(name);
  if (dl + 1 + nl < sizeof exact && nl + 1 <= cap) {
    std::memcpy(exact, dir, dl);
    exact[dl] = '/';
    std::memcpy(exact + dl + 1, name, nl + 1);
    struct stat st;
    if (lstat(exact, &st) == 0) {
      std::memcpy(found, name, nl + 1);
      return true;
    }
  }
  struct stat st;
  // Taken before the names are read, so a change during the scan leaves the listing with an
  // outdated time.
  if (stat(path, &st) != 0) return false;
  bool have = false;
  if (DirListing* l = c != nullptr ? Kept(*c, path, st) : nullptr) {
    for (uint32_t at = 0; at < l->namesLen;) {
      const char* entry = l->names + at;
      if (Consider(entry, name, found, cap, &have)) break;
      at += static_cast<uint32_t>(std::strlen(entry)) + 1;
    }
    return have;
  }
  DIR* dp = opendir(path);
  if (!dp) return false;
  // Kept only when a later change is sure to move the folder's time on and
  // its names fit.
  DirListing* keep = nullptr;
  if (c != nullptr && std::strlen(path) < sizeof keep->dir && NamesSettled(st)) {
    keep = &c->folder[c->next % kDirCacheFolders];
    // The slot is overwritten from here on, so it stays unused until the whole folder has been
    // read.
    keep->used = false;
    keep->namesLen = 0;
  }
  bool exactSeen = false;
  while (dirent* e = readdir(dp)) {
    if (keep) {
      size_t n = std::strlen(e->d_name) + 1;
      if (keep->namesLen + n > sizeof keep->names) {
        // The half-filled slot remains unused and next does not advance, so the next folder takes
        // it.
        keep = nullptr;
      } else {
        std::memcpy(keep->names + keep->namesLen, e->d_name, n);
        keep->namesLen += static_cast<uint32_t>(n);
      }
    }
    // After an exact match the reading goes on, because a kept listing must hold every name.
    if (!exactSeen && Consider(e->d_name, name, found, cap, &have)) exactSeen = true;
  }
  closedir(dp);
  if (keep) {
    std::memcpy(keep->dir, path, std::strlen(path) + 1);
    keep->dev = st.st_dev;
    keep->ino = st.st_ino;
    keep->mtimeNs = TimeNs(st.st_mtim);
    keep->used = true;
    ++c->next;
  }
  return have;
}

void DirCacheForget(DirCache& c) {
  for (DirListing& l : c.folder) l.used = false;
}

}  // namespace qk

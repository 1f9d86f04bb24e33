// Names found without regard to case, as DOS finds them: each folder a
// lookup has to scan is read once and its names kept, for as long as the
// folder is unchanged, so the many lookups of a pass in the same few folders
// do not read them again and again.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qk {

inline constexpr int kDirCacheFolders = 4;
inline constexpr int kDirCacheNames = 16384;  // bytes of names a folder may have and still be kept
inline constexpr int kDirCachePath = 4096;

struct DirListing {
  bool used;
  char dir[kDirCachePath];
  uint64_t dev, ino;
  int64_t mtimeNs;
  uint32_t namesLen;
  char names[kDirCacheNames];  // NUL-terminated names one after another
};

struct DirCache {
  DirListing folder[kDirCacheFolders];
  uint32_t next;  // the slot the next new folder takes
};

// The entry of folder `dir` that matches `name` without regard to ASCII
// case: an exact match wins, else the first in byte order, so the choice
// does not depend on the folder's order. False when there is none. With a
// null cache the folder is read every time.
bool DirFindEntry(DirCache* c, const char* dir, const char* name, char* found, size_t cap);
// A change made through this program (a file made, removed, renamed):
// nothing kept is trusted after it.
void DirCacheForget(DirCache& c);

}  // namespace qk

// Whether what was read of a file or folder can be kept: the system stamps
// a change with its coarse clock, so once a file's times are older than
// that clock any later change moves them on.
#pragma once
#include <sys/stat.h>
#include <time.h>

#include <cstdint>

namespace qk {

inline int64_t TimeNs(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Times that are whole milliseconds come from a file system that keeps them
// coarsely (down to two seconds): they must be older by that much.
inline bool SettledAt(int64_t newestNs, bool coarse) {
  timespec now;
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return newestNs + (coarse ? 2000000000LL : 0) < TimeNs(now);
}

// A file's contents: both its times.
inline bool TimesSettled(const struct stat& sb) {
  const int64_t newest = TimeNs(sb.st_mtim) > TimeNs(sb.st_ctim) ? TimeNs(sb.st_mtim) : TimeNs(sb.st_ctim);
  return SettledAt(newest, sb.st_mtim.tv_nsec % 1000000 == 0 || sb.st_ctim.tv_nsec % 1000000 == 0);
}

// A folder's names: every change to them moves its modification time on.
inline bool NamesSettled(const struct stat& sb) {
  return SettledAt(TimeNs(sb.st_mtim), sb.st_mtim.tv_nsec % 1000000 == 0);
}

}  // namespace qk

// The library path, the batch directory and the batch paths chosen at start.
#pragma once
#include <cstdint>

namespace qk {

inline constexpr int kPathBuf = 40;  // 39 characters and a NUL

struct Paths {
  char libPath[kPathBuf];
  int libPathLen;
  char batchDir[kPathBuf];
  int batchDirLen;
  char launcherPath[kPathBuf];
  char runBatchPath[kPathBuf];
};

}  // namespace qk

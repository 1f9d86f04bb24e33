// The library path, the batch directory and the batch paths chosen at start.
#pragma once
#include <cstdint>

#include "platform/dos.h"

namespace qk {

inline constexpr int kPathBuf = 40;  // 39 characters and a NUL

struct Paths {
  char libPath[kPathBuf];
  int libPathLen;
  char batchDir[kPathBuf];
  int batchDirLen;
  char launcherPath[kPathBuf];
  char runBatchPath[kPathBuf];
  char backupPath[kPathBuf];  // the library's backup name during a rewrite
  char tempPath[kPathBuf];    // the new content's name until it is whole
  DosReplace replace;         // both, and the library, as host files
  // A value from the environment or the command line that could not be
  // used whole (too long for its buffer, or holding control bytes).
  bool libPathBad;
  bool batchDirBad;
};

}  // namespace qk

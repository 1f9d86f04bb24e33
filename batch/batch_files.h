// The batch files the processor has open: each is read once per change
// rather than once per line. A line still comes from the file as it is on
// disk when the line is read (a batch that rewrites itself goes on at the
// saved offset of the new file), because every read first checks the
// file's identity, size and times against what the kept bytes were read
// under.
#pragma once
#include <cstdint>

#include "platform/dos.h"

namespace qk {

inline constexpr int kBatchSources = 4;       // QK.BAT, QK$.BAT and two more
inline constexpr int kBatchSourceBuf = 4096;  // a launcher batch fits whole

struct BatchSource {
  bool open;
  int fd;
  char path[kHostPath];
  uint64_t dev, ino;
  int64_t size, mtimeNs, ctimeNs;
  // The times are older than the clock was at the check, so any later
  // change moves them on; a file changed within the current tick of the
  // clock may change again without its times showing it, and is read again.
  bool settled;
  int64_t bufAt;    // file offset of buf[0]
  uint32_t bufLen;  // bytes of buf that hold the file; 0: nothing kept
  uint8_t buf[kBatchSourceBuf];
};

struct BatchFiles {
  BatchSource source[kBatchSources];
  uint32_t next;  // the slot a new file takes
};

// Every kept file closed.
void CloseBatchFiles(BatchFiles& files);

}  // namespace qk

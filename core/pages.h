// The thirteen page sections P0..P12, their names and the page files.
#pragma once
#include <cstdint>

#include "core/paths.h"

namespace qk {

inline constexpr int kSections = 13;

struct PageSection {
  bool present;
  uint16_t pos;     // image position of its page line
  uint8_t name[7];  // blank-filled Shift-JIS
};

struct Pages {
  PageSection section[kSections];
  int lineCount;                 // page lines read, 0..13
  char dir[kPathBuf];            // library path up to its last '\'
  int dirLen;
  char fileName[12];             // up to seven bytes and ".LB"
  char filePath[kPathBuf];
  bool pageEdit;
};

}  // namespace qk

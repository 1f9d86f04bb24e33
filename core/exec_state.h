// Values of item execution: the item's name, the parameter scan and the
// typed parameters.
#pragma once
#include <cstdint>

#include "core/paths.h"

namespace qk {

struct Exec {
  char itemName[13];
  int itemNameLen;
  char tempPath[kPathBuf];
  uint8_t highestParameter;  // 0 or '1'..'9'
  uint8_t paramText[128];
  int paramLen;
  // Set by a batch or export write that did not take all its bytes, so the
  // file it went into is never passed off as complete.
  bool writeFailed;
};

}  // namespace qk

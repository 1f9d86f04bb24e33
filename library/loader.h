// Loading the library into its image and indexing it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/record.h"

namespace qk {

struct Program;
struct Library;

// Reads the open library (p.lib.handle) in 1,024-byte blocks and applies the
// truncation rule.
void LoadLibrary(Program& p);
// The same rule over bytes already in memory (fuzzing, tests).
void LoadLibraryBytes(Program& p, const uint8_t* data, size_t size);
void TakeFileSize(Program& p);
// Item table, page lines and setting lines in one pass.
void IndexLibrary(Program& p);
void ApplyResumeRecord(Program& p);

}  // namespace qk

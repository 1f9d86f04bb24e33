// The library and the batch directory from the environment and the command
// line.
#pragma once
#include <cstdint>

#include "core/upper_case.h"

namespace qk {

struct Program;
struct Dos;

// Looks up "NAME=" in the environment block; the value (upper-cased when
// asked) into dest of cap bytes, NUL included. True with *len = the value's
// length when taken; false with *len = 0 when absent, or with *len = -1 when
// the value does not fit dest or holds a control byte (dest untouched).
bool EnvLookup(const Dos& d, const char* nameWithEq, char* dest, int cap, bool upper, int* len);
// Start-up step 6: QKLIB and QKTMP.
void TakePathsFromEnv(Program& p);
// Start-up step 8: the run-batch path, the command tail, the run batch
// created empty (forms 1 and 2). Ends through ErrorExit on failure.
void ApplyCommandLine(Program& p);
// Start-up step 9.
void OpenLibrary(Program& p);

}  // namespace qk

// Placeholder definitions; each is replaced by the real one.
#include "library/selection_env.h"
#include "app/program.h"

namespace qk {

uint8_t UpperCaseByte(uint8_t, bool&) { return {}; }
bool EnvLookup(const Dos&, const char*, char*, int, bool, int*) { return false; }
void TakePathsFromEnv(Program&) {}
void ApplyCommandLine(Program&) {}
void OpenLibrary(Program&) {}

}  // namespace qk

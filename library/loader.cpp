// Placeholder definitions; each is replaced by the real one.
#include "library/loader.h"
#include "app/program.h"

namespace qk {

void LoadLibrary(Program&) {}
void LoadLibraryBytes(Program&, const uint8_t*, size_t) {}
void TakeFileSize(Program&) {}
void IndexLibrary(Program&) {}
void ApplyResumeRecord(Program&) {}
void BuildResumeRecord(int, int, int, int, uint8_t*) {}
bool HasResumeRecord(const Library&) { return false; }
bool WriteResumeRecord(Program&, uint16_t, int) { return false; }

}  // namespace qk

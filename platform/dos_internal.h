// The handle table and the fault count, shared by the files that make up
// the DOS services.
#pragma once
#include <cstdint>

#include "platform/dos.h"

namespace qk {

// Counts the call and decides whether the injected fault hits it.
bool Faulted(Dos& d, DosOp op);
DosFile* FileOf(Dos& d, uint16_t h);
int FreeSlot(const Dos& d);
uint16_t Install(Dos& d, int slot, int fd);
// Equal without regard to ASCII case, as DOS compares names.
bool AsciiCaseEqual(const char* a, const char* b);

}  // namespace qk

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
// The read-ahead of handle h given up, the file's position put back to
// where the reads left it (dos_ahead.cpp).
void DropAhead(Dos& d, uint16_t h);
// A read of n bytes into out served from the read-ahead: the bytes it
// returns in *got; true when they are all a host read would give.
bool TakeAhead(Dos& d, uint16_t h, uint8_t* out, uint32_t n, uint32_t* got);
// Equal without regard to ASCII case, as DOS compares names.
bool AsciiCaseEqual(const char* a, const char* b);

}  // namespace qk

// Placeholder definitions; each is replaced by the real one.
#include "platform/dos.h"
#include "platform/machine.h"

namespace qk {

void DosInit(Machine&, int, const char* const*, const char* const*) {}
uint16_t DosCreate(Machine&, const char*, uint8_t) { return {}; }
uint16_t DosOpen(Machine&, const char*, int) { return {}; }
bool DosClose(Machine&, uint16_t) { return {}; }
int32_t DosRead(Machine&, uint16_t, void*, uint32_t) { return {}; }
int32_t DosWrite(Machine&, uint16_t, const void*, uint32_t) { return {}; }
bool DosSeek(Machine&, uint16_t, int32_t, int, uint32_t*) { return {}; }
bool DosDelete(Machine&, const char*) { return {}; }
bool DosRename(Machine&, const char*, const char*) { return {}; }
bool ResolveDosPath(const Dos&, const char*, char*, size_t) { return {}; }

}  // namespace qk

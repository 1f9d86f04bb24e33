// Placeholder definitions; each is replaced by the real one.
#include "library/page_files.h"
#include "app/program.h"

namespace qk {

void ReadPageLine(Program&, const uint8_t*, int, uint16_t) {}
void DerivePageDirectory(Program&) {}
bool PageFileName(Program&, int) { return false; }
int SectionOfPage(int) { return {}; }
void PageEdit(Program&, int) {}
[[noreturn]] void PageLoad(Program&, int) { throw PassEnd{1}; }
bool CheckRoom(const Program&) { return false; }

}  // namespace qk

// Page sections, page names and page files.
#pragma once
#include <cstdint>

namespace qk {

struct Program;

// The place of the last '\\' of a path that is a separator (not the second
// byte of a two-byte character); -1 when there is none.
int LastBackslash(const char* path, int len);
void ReadPageLine(Program& p, const uint8_t* line, int len, uint16_t pos);
// Start-up: the directory of the library; ErrorExit "ERROR !!" without '\'.
void DerivePageDirectory(Program& p);
// p.pages.fileName and p.pages.filePath for section k; false when the path
// does not fit its buffer.
bool PageFileName(Program& p, int section);
// The section of menu page `page`: P1..P10.
int SectionOfPage(int page);
// The new library with section `section` replaced by its page file, up to
// the rewrite's finish (the caller's); ErrorExit when it cannot be done.
void PageLoad(Program& p, int section);
// The room-left check before any page load.
bool CheckRoom(const Program& p);

}  // namespace qk

// Loading, indexing, the resume record and the setting lines over any bytes;
// then the line reader walked over the whole image as the body readers
// walk it.
#include "tests/fuzz/fuzz_support.h"

QK_FUZZ_ENTRY(Library) {
  using namespace qk;
  Program& p = fuzz::Loaded(data, size, false);
  fuzz::CheckLoaded(p, size);
  (void)HasResumeRecord(p.lib);
  p.lib.cursor = 0;
  uint32_t lines = 0;
  while (ReadLine(p.lib)) {
    fuzz::Require(p.lib.lineLen >= 0 && p.lib.lineLen <= kLineBuf, "line length within its buffer");
    fuzz::Require(p.lib.cursor <= p.lib.dataEnd, "cursor within the data");
    fuzz::Require(++lines <= static_cast<uint32_t>(kImageSize), "the reader ends");
  }
  for (int k = 0; k < kSections; ++k) {
    if (PageFileName(p, k)) fuzz::Require(std::strlen(p.pages.filePath) < sizeof p.pages.filePath, "page path");
  }
  uint8_t rec[12];
  BuildResumeRecord(p.sel.currentPage, p.sel.currentRow, 0xFFFF, 0, rec);
  return 0;
}

// The library check and the editor's copy over any bytes: the check ends
// with findings in line order, and the copy, given back unchanged, comes
// back as every line of the file with CR LF, one end mark and the tail.
#include <cstring>
#include <string>

#include "library/check.h"
#include "library/edit_copy.h"
#include "tests/fuzz/fuzz_support.h"

QK_FUZZ_ENTRY(Check) {
  using namespace qk;
  CheckInput in{data, size, "A:\\MENU.LB", "A:\\TMP\\", nullptr, "MENU.LB", size > 0 && data[0] == '*'};
  uint32_t last = 0;
  for (const CheckFinding& f : CheckLibrary(in)) {
    fuzz::Require(f.line >= last, "findings in line order");
    last = f.line;
  }
  const EditCopy copy = MakeEditCopy(data, size);
  const EditBack back = FromEditCopy(copy, copy.text);
  fuzz::Require(back.ok, "an unchanged copy always converts back");
  // A file whose lines all end in CR LF before its end mark comes back as it was.
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* mark = std::memchr(data, 0x1A, size);
  if (mark) {
    const std::string content(bytes, static_cast<size_t>(static_cast<const uint8_t*>(mark) - data));
    bool crlf = content.empty() || (content.size() >= 2 && content.compare(content.size() - 2, 2, "\r\n") == 0);
    for (size_t i = 0; crlf && (i = content.find('\n', i)) != std::string::npos; ++i) {
      crlf = i > 0 && content[i - 1] == '\r';
    }
    if (crlf) fuzz::Require(back.bytes == std::string(bytes, size), "an unchanged copy gives the file back");
  }
  return 0;
}

// The UTF-8 copy of a library (or page file) that `qk edit` gives an
// editor, and the way back: line for line, so the editor's line numbers are
// the program's, with LF line ends and no end mark.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qk {

struct EditCopy {
  std::string text;  // UTF-8, every line ended by LF
  // Lines whose text does not give their bytes back through the code
  // tables (a byte without a character, a second code of a character),
  // in file order for each text: a line that comes back unchanged gets its
  // own bytes again, the n-th of a text the n-th original.
  std::map<std::string, std::vector<std::string>> exact;
  // The end mark and every byte after it, as the file had them; empty when
  // the file had no end mark (one is added).
  std::string tail;
};

// A byte that has no character of its own (or a lone CR) stands in the copy
// as the private-use character U+10FF00 + byte, and comes back as the byte.
EditCopy MakeEditCopy(const uint8_t* data, size_t n);

struct EditBack {
  bool ok;
  uint32_t line, column;  // of the first character without a code (1-based)
  uint32_t character;     // that character; 0xFFFFFFFF: the bytes are not UTF-8
  std::string bytes;      // the file: Shift-JIS, CR LF, the end mark and the tail
};
EditBack FromEditCopy(const EditCopy& copy, const std::string& edited);

}  // namespace qk

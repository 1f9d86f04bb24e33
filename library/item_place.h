// Placing a new item at a given index of a library: the filler items and
// the page lines the layout needs are written with it, so that the index
// pass gives it that index and its page its own section.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qk {

struct Program;

// A filler: an item line with no title of its own (blank, or the starter
// library's empty-slot title in any language, "(空き)" or "(empty)") and no
// body. A page row that holds one is free; new fillers take the title of
// the program's language.
bool IsFillerItem(const Program& p, int index);
// The first free row from page `page` (0..9) on: its item index, or -1
// when no page from there has one. `onlyThat`: that page alone.
int FirstFreeRow(const Program& p, int page, bool onlyThat);
// The section an index belongs to: page p's items in P(p + 1), the items
// past the pages in P11.
int SectionOfIndex(int index);
// The label for a new item at `index` (a filler's own label counts as
// free): its row number (index + 1) in three digits when no other item
// has it, else the smallest free three-digit number.
std::string FreeLabel(Program& p, int index);
// The same over a set of labels in use (upper case), which gets the result.
std::string NextFreeLabel(std::set<std::string>& used, int index);

// The item (Shift-JIS label, title and body lines, without CR LF) placed
// at `index` of the library in `p` (loaded from `bytes`): over a filler
// there, or after the last item with fillers before it. Page lines that
// are missing are written with `sectionName(k)`; fillers take the free
// numbers as labels. False with *why when the index cannot take it.
struct NewItem {
  std::string label, title;
  std::vector<std::string> body;
};
using SectionNamer = std::string (*)(int section);
bool PlaceItem(Program& p, const std::vector<uint8_t>& bytes, int index, const NewItem& item, SectionNamer sectionName,
               std::vector<uint8_t>& out, const char** why);

}  // namespace qk

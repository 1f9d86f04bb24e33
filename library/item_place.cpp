// Placing an item at an index: the padding the index pass needs (filler
// items up to it, one page line for each section on the way) written for
// the user, the rest of the file kept byte for byte.
#include "library/item_place.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "core/language.h"
#include "core/program.h"
#include "core/upper_case.h"
#include "exec/run_batch.h"
#include "platform/sjis.h"
#include "screen/menu_text.h"

namespace qk {
namespace {

constexpr uint8_t kCR = 0x0D, kLF = 0x0A;

int ItemCount(const Program& p) {
  int k = 0;
  while (k < kItems && ItemExists(p.lib, k)) ++k;
  return k;
}

// The start of the line after the one at `pos` (the data's end when none).
uint32_t NextLine(const Program& p, uint32_t pos) {
  const uint32_t end = DataEnd(p.lib);
  while (pos < end && p.lib.image[pos] != kLF && p.lib.image[pos] != kEndMark) ++pos;
  return pos < end && p.lib.image[pos] == kLF ? pos + 1 : pos;
}

bool StartsItemOrPage(const Program& p, uint32_t pos) {
  return pos >= DataEnd(p.lib) || p.lib.image[pos] == '/' || p.lib.image[pos] == '*' || p.lib.image[pos] == kEndMark;
}

std::set<std::string> UsedLabels(Program& p, int except) {
  std::set<std::string> used;
  for (int i = 0; i < kItems && ItemExists(p.lib, i); ++i) {
    if (i == except) continue;
    ItemName(p, i);
    used.insert(p.exec.itemName);
  }
  return used;
}

}  // namespace

std::string NextFreeLabel(std::set<std::string>& used, int index) {
  char own[16];
  snprintf(own, sizeof own, "%03d", (index + 1) % 1000);
  if (used.insert(own).second) return own;
  for (int n = 1; n < 1000; ++n) {
    char label[16];
    snprintf(label, sizeof label, "%03d", n);
    if (used.insert(label).second) return label;
  }
  return "";
}

namespace {

std::string Upper(const std::string& s) {
  std::string o = s;
  bool lead = false;
  for (char& c : o) c = static_cast<char>(UpperCaseByte(static_cast<uint8_t>(c), lead));
  return o;
}

// The item line: the label, blanks filling the seven-byte label field, the
// title; then its body lines.
void AppendItem(std::vector<uint8_t>& out, const NewItem& item) {
  std::string s = "/" + item.label;
  s.append(item.label.size() < 7 ? 7 - item.label.size() : 1, ' ');
  s += item.title + "\r\n";
  for (const std::string& b : item.body) s += b + "\r\n";
  out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

bool IsFillerItem(const Program& p, int index) {
  if (!ItemExists(p.lib, index)) return false;
  const ItemRowParts parts = SplitItemRow(p.lib, p.lib.items[index].pos);
  const uint32_t n = parts.lineEnd - parts.title;
  const uint8_t* t = p.lib.image + parts.title;
  const bool untitled = n == 0 || IsEmptySlotTitle(t, n);
  return untitled && StartsItemOrPage(p, NextLine(p, p.lib.items[index].pos));
}

int FirstFreeRow(const Program& p, int page, bool onlyThat) {
  const int count = ItemCount(p);
  const int last = onlyThat ? page * 20 + 20 : kEditorItem;
  for (int i = page * 20; i < last; ++i)
    if (i >= count || IsFillerItem(p, i)) return i;
  return -1;
}

int SectionOfIndex(int index) { return index < kEditorItem ? index / 20 + 1 : 11; }

std::string FreeLabel(Program& p, int index) {
  std::set<std::string> used = UsedLabels(p, IsFillerItem(p, index) ? index : -1);
  return NextFreeLabel(used, index);
}

bool PlaceItem(Program& p, const std::vector<uint8_t>& bytes, int index, const NewItem& item, SectionNamer sectionName,
               std::vector<uint8_t>& out, const char** why) {
  const int count = ItemCount(p);
  out.clear();
  if (index < 0 || index >= kItems) {
    *why = "the library holds 248 items";
    return false;
  }
  std::set<std::string> used = UsedLabels(p, index < count ? index : -1);
  used.insert(Upper(item.label));
  if (index < count) {
    if (!IsFillerItem(p, index)) {
      *why = "that row holds an item";
      return false;
    }
    // The filler's line gives way to the item.
    const uint32_t at = p.lib.items[index].pos, next = NextLine(p, at);
    out.assign(bytes.begin(), bytes.begin() + at);
    AppendItem(out, item);
    out.insert(out.end(), bytes.begin() + next, bytes.end());
    return true;
  }
  // After the last item's body, or after the first page line of a library
  // without items; the section there is the last page line's before it.
  const void* mark = memchr(bytes.data(), kEndMark, bytes.size());
  const uint32_t contentEnd = static_cast<uint32_t>(mark ? static_cast<const uint8_t*>(mark) - bytes.data()
                                                         : static_cast<long>(bytes.size()));
  uint32_t cur = contentEnd;
  if (count > 0) {
    cur = NextLine(p, p.lib.items[count - 1].pos);
    while (!StartsItemOrPage(p, cur) && cur < contentEnd) cur = NextLine(p, cur);
  } else if (p.pages.section[0].present) {
    cur = NextLine(p, p.pages.section[0].pos);
  }
  if (cur > contentEnd) cur = contentEnd;
  int section = -1;
  for (int s = 0; s < kSections; ++s)
    if (p.pages.section[s].present && p.pages.section[s].pos < cur) section = s;
  out.assign(bytes.begin(), bytes.begin() + cur);
  if (!out.empty() && out.back() != kLF) {
    out.push_back(kCR);
    out.push_back(kLF);
  }
  for (int j = count; j <= index; ++j) {
    while (section < SectionOfIndex(j)) {
      const PageSection& next = p.pages.section[section + 1];
      if (section + 1 < kSections && next.present && next.pos >= cur) {
        // The section's own page line is further on: the lines up to it stay.
        const uint32_t after = NextLine(p, next.pos);
        out.insert(out.end(), bytes.begin() + cur, bytes.begin() + after);
        if (out.back() != kLF) {
          out.push_back(kCR);
          out.push_back(kLF);
        }
        cur = after;
      } else {
        // Appended, not "*" + name: GCC 12 sees a false overlap in that.
        std::string line(1, '*');
        line += sectionName(section + 1);
        line += "\r\n";
        out.insert(out.end(), line.begin(), line.end());
      }
      ++section;
    }
    if (j == index) {
      AppendItem(out, item);
    } else {
      const Text& empty = Txt(p).starterEmpty;
      NewItem filler{NextFreeLabel(used, j), std::string(reinterpret_cast<const char*>(empty.bytes), empty.len), {}};
      AppendItem(out, filler);
    }
  }
  out.insert(out.end(), bytes.begin() + cur, bytes.end());
  if (!mark) out.push_back(kEndMark);
  return true;
}

}  // namespace qk

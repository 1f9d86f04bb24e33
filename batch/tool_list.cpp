// qk list [LIBRARY] [--format text|tsv|json]: what a library holds, read
// by the menu's own loader and index: every item with its page, row, key,
// label, title and body, and the page sections with their names, in UTF-8.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "batch/tools.h"
#include "core/program.h"
#include "exec/run_batch.h"
#include "screen/menu_text.h"
#include "platform/sjis.h"

namespace qk {
namespace {

constexpr const char* kListUsage =
    "usage: qk list [LIBRARY] [--format text|tsv|json]\n"
    "Prints every item of the library in library order, as the menu reads it:\n"
    "its menu page and row, the key that runs it, its label, its title and its\n"
    "body lines, and the page sections with their names, in UTF-8.\n"
    "  text  for people: one item a line, its body indented (the default)\n"
    "  tsv   one item a line: LABEL, INDEX, PAGE:ROW, KEY, SECTION, TITLE, BODY\n"
    "        (body lines joined by \\n; \\t, \\n and \\\\ escaped)\n"
    "  json  for programs: the schema is in qk(1)\n"
    "LIBRARY is named as for qk; QKLIB without one. Exit status: 0, 1 when the\n"
    "library cannot be read, 2 on a usage error.\n";

enum class Format { Text, Tsv, Json };

// The strings are in UTF-8, converted once by Items, so the three printers need only escape or
// align them.
struct ItemInfo {
  int index;
  uint32_t line;
  int section;  // of the page line above it; -1 when none
  std::string label, title, key;
  std::vector<std::string> body;
  int parameters;  // the highest %1..%9 its body uses
};

// Three bytes for each input byte are enough: a one-byte half-width katakana becomes three bytes
// in UTF-8.
std::string Utf8(const uint8_t* s, size_t n) {
  std::string out(n * 3 + 1, '\0');
  out.resize(SjisToUtf8(s, n, out.data(), out.size()));
  return out;
}

// The key that runs item i on the menu: its page's function key then
// SHIFT with the row's key, or its own key past the pages.
std::string KeyOf(int i) {
  char k[32];
  if (i < kEditorItem) {
    // Twenty rows make a page, the first ten on function keys and the rest on digits that end with
    // 0. Item 25 is row 5 of the second page, "F2 Shift+F6"; item 39 is row 19, and (19 - 9) % 10
    // gives "F2 Shift+0".
    const int row = i % 20;
    if (row < 10) snprintf(k, sizeof k, "F%d Shift+F%d", i / 20 + 1, row + 1);
    else snprintf(k, sizeof k, "F%d Shift+%d", i / 20 + 1, (row - 9) % 10);
  } else if (i == kEditorItem) {
    snprintf(k, sizeof k, "XFER");
  } else if (i < kFirstKeypadItem) {
    // Counted from 1, with the tenth item wrapping to 0, as the digits lie on the keyboard.
    snprintf(k, sizeof k, "%d", (i - kFirstDirectItem + 1) % 10);
  } else if (i < kFirstLetterItem) {
    snprintf(k, sizeof k, "KP%d", (i - kFirstKeypadItem + 1) % 10);
  } else if (i < kTimeoutItem) {
    snprintf(k, sizeof k, "%c", 'A' + i - kFirstLetterItem);
  } else {
    snprintf(k, sizeof k, "idle");
  }
  return k;
}

// Stops at the first index without an item. The Program is not const because ItemName and ReadLine
// work in its shared state: the item name, the cursor and the line buffer.
std::vector<ItemInfo> Items(Program& p) {
  std::vector<ItemInfo> out;
  Library& lib = p.lib;
  for (int i = 0; i < kItems && ItemExists(lib, i); ++i) {
    ItemInfo it{i, lib.items[i].line, -1, {}, {}, KeyOf(i), {}, 0};
    // The sections are tried in order without stopping, so the last present one that starts before
    // the item wins.
    for (int s = 0; s < kSections; ++s)
      if (p.pages.section[s].present && p.pages.section[s].pos < lib.items[i].pos) it.section = s;
    const ItemRowParts parts = SplitItemRow(lib, lib.items[i].pos);
    // Called for the name length it leaves in p.exec, which the label below is cut to.
    ItemName(p, i);
    // The label as the line spells it, up to where the run's name ends.
    uint32_t at = lib.items[i].pos + 1;
    while (at < parts.lineEnd && lib.image[at] == ' ') ++at;
    // The smaller of the two lengths keeps the label from running past the end of its line.
    it.label = Utf8(lib.image + at, std::min<size_t>(static_cast<size_t>(p.exec.itemNameLen), parts.lineEnd - at));
    std::string title = Utf8(lib.image + parts.title, parts.lineEnd - parts.title);
    for (char& c : title)
      if (c == '\t') c = ' ';
    it.title = title;
    // The body as the run batch copies it: the reader's lines up to the next
    // item or page line.
    lib.cursor = lib.items[i].pos;
    // This first read consumes the item's own line, so the body starts with the one after it.
    ReadLine(lib);
    while (ReadLine(lib)) {
      // An empty line gives 0, which matches neither mark, so it stays in the body.
      const uint8_t first = lib.lineLen > 0 ? lib.lineBuf[0] : 0;
      if (first == '/' || first == '*') break;
      int n = lib.lineLen;
      while (n > 0 && (lib.lineBuf[n - 1] == '\n' || lib.lineBuf[n - 1] == '\r')) --n;
      // The digit stands one place after the position that CountsAsParameter accepts. A body with
      // %1 and %3 gives 3, the highest and not the count.
      for (int k = 0; k < lib.lineLen; ++k)
        if (CountsAsParameter(lib.lineBuf, lib.lineLen, k)) it.parameters = std::max(it.parameters, lib.lineBuf[k + 1] - '0');
      it.body.push_back(Utf8(lib.lineBuf, static_cast<size_t>(n)));
    }
    out.push_back(std::move(it));
  }
  // The body reads moved the cursor, so it is put back to the start of the library.
  lib.cursor = 0;
  return out;
}

// The name is a field of seven bytes, and the blanks at its end are dropped.
std::string SectionName(const Program& p, int s) {
  std::string n = Utf8(p.pages.section[s].name, 7);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

// Both numbers count from 1, so item 25 gives "2:6". Items from kEditorItem on have no page and
// give "-".
std::string PageRow(int i) {
  if (i >= kEditorItem) return "-";
  return std::to_string(i / 20 + 1) + ":" + std::to_string(i % 20 + 1);
}

std::string Json(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20) {
      char e[8];
      snprintf(e, sizeof e, "\\u%04x", c);
      o += e;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

// The backslash is escaped too, so a backslash and a "t" in the text stay distinct from an escaped
// tab. CR and LF each give their own \n.
std::string TsvField(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\t') o += "\\t";
    else if (c == '\\') o += "\\\\";
    else if (c == '\n' || c == '\r') o += "\\n";
    else o += c;
  }
  return o;
}

void PrintText(const Program& p, const std::vector<ItemInfo>& items) {
  // Measured in UTF-8 bytes, the unit in which printf pads a string. Three is the least width.
  size_t labelWidth = 3;
  for (const ItemInfo& it : items) labelWidth = std::max(labelWidth, it.label.size());
  // Any negative value means that no section has been printed yet, and the lambda then starts at
  // section 0.
  int section = -2;
  size_t next = 0;
  auto sectionsUpTo = [&](uint32_t pos) {
    // Resumes after the last section printed, so none is printed twice however often the lambda is
    // called.
    for (int s = section < 0 ? 0 : section + 1; s < kSections; ++s) {
      if (!p.pages.section[s].present || p.pages.section[s].pos > pos) break;
      printf("P%d %s\n", s, SectionName(p, s).c_str());
      section = s;
    }
  };
  for (; next < items.size(); ++next) {
    const ItemInfo& it = items[next];
    sectionsUpTo(p.lib.items[it.index].pos);
    printf("  %3d %-5s %-*s  %-12s %s\n", it.index, PageRow(it.index).c_str(), static_cast<int>(labelWidth),
           it.label.c_str(), it.key.c_str(), it.title.c_str());
    // 26 is the width of the fixed columns: 2 + 3 + 1 + 5 + 1 before the label and 2 + 12 after
    // it.
    for (const std::string& b : it.body) printf("%*s%s\n", static_cast<int>(labelWidth) + 26, "", b.c_str());
  }
  // The highest position lets through the sections that stand after the last item, or all that
  // remain when there are no items.
  sectionsUpTo(UINT32_MAX);
}

void PrintTsv(const Program& p, const std::vector<ItemInfo>& items) {
  for (const ItemInfo& it : items) {
    std::string body;
    // The lines are joined with a backslash and an "n" as two characters. TsvField has already
    // doubled the backslashes within each line, so the joints can be told apart from the text.
    for (size_t k = 0; k < it.body.size(); ++k) body += (k ? "\\n" : "") + TsvField(it.body[k]);
    printf("%s\t%d\t%s\t%s\t%s\t%s\t%s\n", TsvField(it.label).c_str(), it.index, PageRow(it.index).c_str(),
           it.key.c_str(), it.section >= 0 ? TsvField(SectionName(p, it.section)).c_str() : "",
           TsvField(it.title).c_str(), body.c_str());
  }
}

void PrintJson(const Program& p, const ToolLibrary& lib, const std::vector<ItemInfo>& items) {
  // The DOS path is held in Shift-JIS and has to be converted first; the host path goes out with
  // its bytes as they are, apart from the JSON escapes.
  printf("{\"library\": %s, \"file\": %s, \"truncated\": %s,\n \"sections\": [", Json(Utf8(
         reinterpret_cast<const uint8_t*>(lib.dos.data()), lib.dos.size())).c_str(), Json(lib.host).c_str(),
         p.lib.truncated ? "true" : "false");
  bool first = true;
  for (int s = 0; s < kSections; ++s) {
    if (!p.pages.section[s].present) continue;
    uint32_t line = 0;
    // The page line's number: one more than the LFs before it.
    for (uint32_t k = 0; k < p.pages.section[s].pos; ++k) line += p.lib.image[k] == '\n';
    printf("%s\n  {\"section\": \"P%d\", \"name\": %s, \"line\": %u}", first ? "" : ",", s,
           Json(SectionName(p, s)).c_str(), line + 1);
    first = false;
  }
  printf("],\n \"items\": [");
  // Reset for the second array: `first` decides whether a comma goes before an element, so none
  // follows the last one and an empty array is still valid JSON.
  first = true;
  for (const ItemInfo& it : items) {
    std::string body;
    for (size_t k = 0; k < it.body.size(); ++k) body += (k ? ", " : "") + Json(it.body[k]);
    const bool paged = it.index < kEditorItem;
    // The temporary strings behind these c_str() calls live until the whole printf statement ends,
    // so the pointers may be used here but not kept.
    printf("%s\n  {\"index\": %d, \"page\": %s, \"row\": %s, \"section\": %s, \"key\": %s, \"label\": %s, "
           "\"title\": %s, \"line\": %u, \"parameters\": %d, \"body\": [%s]}",
           first ? "" : ",", it.index, paged ? std::to_string(it.index / 20 + 1).c_str() : "null",
           paged ? std::to_string(it.index % 20 + 1).c_str() : "null",
           it.section >= 0 ? ("\"P" + std::to_string(it.section) + "\"").c_str() : "null", Json(it.key).c_str(),
           Json(it.label).c_str(), Json(it.title).c_str(), it.line, it.parameters, body.c_str());
    first = false;
  }
  printf("]}\n");
}

}  // namespace

// Returns 0 when the list was written, 1 when the library could not be opened or the output
// failed, and 2 for a usage error. The items are all collected before any of them is printed.
int ListCommand(BatchState& st, int argc, const char* const* argv) {
  Format format = Format::Text;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* w = argv[i];
    const char* value = nullptr;
    if (strcmp(w, "--help") == 0) {
      fputs(kListUsage, stdout);
      return 0;
    }
    // The value is taken along with the option, so it is not read as the library's name. A
    // "--format" that is the last word gets no value and ends in the usage error below.
    if (strcmp(w, "--format") == 0 && i + 1 < argc) value = argv[++i];
    else if (strncmp(w, "--format=", 9) == 0) value = w + 9;
    if (value) {
      if (strcmp(value, "text") == 0) format = Format::Text;
      else if (strcmp(value, "tsv") == 0) format = Format::Tsv;
      else if (strcmp(value, "json") == 0) format = Format::Json;
      else value = nullptr;
      // A null value now stands for an unknown format name, since the chain above clears it when
      // nothing matches.
      if (!value) {
        fputs(kListUsage, stderr);
        return 2;
      }
    } else if (w[0] == '-' || library) {
      fputs(kListUsage, stderr);
      return 2;
    } else {
      library = w;
    }
  }
  ToolLibrary lib;
  std::vector<unsigned char> bytes;
  // OpenToolLibrary prints its own message, and a null `library` makes it turn to QKLIB.
  if (!OpenToolLibrary(st, library, lib, bytes)) return 1;
  std::unique_ptr<Program> p = LoadToolProgram(st, lib, bytes);
  const std::vector<ItemInfo> items = Items(*p);
  if (format == Format::Text) PrintText(*p, items);
  else if (format == Format::Tsv) PrintTsv(*p, items);
  else PrintJson(*p, lib, items);
  // Output may still sit in the stdio buffer, so a full disk or a closed pipe might show only at
  // this flush.
  return fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace qk

// qk import [--into LIBRARY] [--force] [--lossy] [--desktop] SOURCE...: a
// library made from what the user already has, laid out as the menu reads
// it: twenty items a page, each page named after its source, filler items
// to the editor item, Shift-JIS with CR LF and the end mark.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "batch/import_sources.h"
#include "batch/tools.h"
#include "core/language.h"
#include "core/library.h"
#include "core/upper_case.h"
#include "exec/batch_file.h"
#include "library/item_place.h"
#include "platform/sjis.h"

namespace qk {
namespace {

constexpr const char* kImportUsage =
    "usage: qk import [--into LIBRARY] [--force] [--lossy] [--desktop] SOURCE...\n"
    "Makes a library from the commands you already have:\n"
    "  a folder of .desktop files, or a .desktop file (Name, Exec without its\n"
    "      field codes; a page for each main category)\n"
    "  --desktop  the installed applications (XDG_DATA_HOME, XDG_DATA_DIRS)\n"
    "  an mc user menu, a file named menu or *.menu (~/.config/mc/menu): its\n"
    "      hotkey becomes the label where it can be one; %f becomes %1\n"
    "  any other file: a UTF-8 list, title<TAB>command a line, # comments, a\n"
    "      blank line starts the next page\n"
    "Twenty items a page on up to ten pages, then the editor item (XFER). A\n"
    "character without a Shift-JIS code is reported as FILE:LINE and nothing is\n"
    "written, unless --lossy, which writes \"?\" for it. LIBRARY (QKLIB when not\n"
    "named) is never overwritten without --force, and then its old content is\n"
    "kept as its .BAK. Exit status: 0 written, 1 not written, 2 usage.\n";

constexpr const char* kEditorLine = "qk edit %QKLIB% +0";

// Counts faults over all conversions of a run and writes "?" for each even without lossy. The text
// can thus be built to its end and each fault reported before ImportCommand decides whether to
// write.
struct Encoder {
  bool lossy;
  int faults = 0;
  // UTF-8 to Shift-JIS, character by character, so each fault is named.
  std::string operator()(const std::string& utf8, const ImportItem& from) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
      const uint8_t b = static_cast<uint8_t>(utf8[i]);
      // The length comes from the lead byte: 0xE3 >> 4 is 14, so three bytes. A stray continuation
      // byte counts as one, which lets the loop move on past it.
      size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
      // A character cut off by the end of the string takes what is left.
      if (i + n > utf8.size()) n = utf8.size() - i;
      uint8_t sj[8];
      size_t len = 0;
      // Control characters count as faults too; a line feed let through would split an item's line
      // in two.
      if (b >= 0x20 && Utf8ToSjisExact(utf8.data() + i, n, sj, sizeof sj, &len)) {
        out.append(reinterpret_cast<char*>(sj), len);
      } else {
        fprintf(stderr, "%s:%u: '%s' has no Shift-JIS code%s\n", from.file.c_str(), from.line,
                utf8.substr(i, n).c_str(), lossy ? ": written as \"?\"" : "");
        ++faults;
        out += '?';
      }
      i += n;
    }
    return out;
  }
};

// Seven bytes of a page name from its group: Shift-JIS, never cut inside a
// two-byte character; `page` > 1 makes the last place its number.
std::string PageName(Encoder& enc, const std::string& group, int page) {
  // A group has no source line, so its faults are reported as "page name:0".
  ImportItem none{"", "", {}, "", "page name", 0};
  std::string sj = enc(group, none);
  std::string name;
  bool lead = false;
  // Blanks are dropped before the cut, so they use up none of the seven bytes. The lead flag
  // carries over from byte to byte, as a character's second byte is not a letter to change.
  for (char c : sj) {
    if (c == ' ' || c == '\t') continue;
    name += static_cast<char>(UpperCaseByte(static_cast<uint8_t>(c), lead));
  }
  const std::string suffix = page > 1 ? std::to_string(page) : "";
  // DEVELOPMENT gives DEVELOP on its first page and DEVELO2 on its second, where the digit leaves
  // room for six.
  const size_t room = 7 - suffix.size();
  size_t cut = 0;
  while (cut < name.size()) {
    // Of four two-byte characters three fit: the fourth would end at byte 8, past the room of 7.
    const size_t w = IsSjisLead(static_cast<uint8_t>(name[cut])) ? 2 : 1;
    if (cut + w > room) break;
    cut += w;
  }
  return name.substr(0, cut) + suffix;
}

void Line(std::string& s, const std::string& text) { s += text + "\r\n"; }

// Titles line up at the ninth column: label 001 makes four characters with its slash, and four
// blanks follow. A label of seven or more still gets one blank, or it would run into the title.
std::string ItemLine(const std::string& label, const std::string& title) {
  std::string s = "/" + label;
  s.append(label.size() < 7 ? 7 - label.size() : 1, ' ');
  return s + title;
}

}  // namespace

// Reads all sources, lays the items out on pages and builds the whole text before the library is
// even looked up, so a bad source or character ends the run with the library untouched.
int ImportCommand(BatchState& st, int argc, const char* const* argv) {
  const char* into = nullptr;
  bool force = false, lossy = false, desktop = false;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    const char* w = argv[i];
    if (strcmp(w, "--help") == 0) {
      fputs(kImportUsage, stdout);
      return 0;
    }
    // As the last word --into has no value, falls through to the dash test and shows the usage.
    if (strcmp(w, "--into") == 0 && i + 1 < argc) into = argv[++i];
    else if (strcmp(w, "--force") == 0) force = true;
    else if (strcmp(w, "--lossy") == 0) lossy = true;
    else if (strcmp(w, "--desktop") == 0) desktop = true;
    else if (w[0] == '-') {
      fputs(kImportUsage, stderr);
      return 2;
    } else {
      sources.push_back(w);
    }
  }
  if (sources.empty() && !desktop) {
    fputs(kImportUsage, stderr);
    return 2;
  }
  std::vector<ImportItem> items;
  // Installed applications go in ahead of the named sources, so they get the first pages and the
  // first choice of labels.
  if (desktop && !ReadInstalledApplications(items)) return 1;
  for (const std::string& s : sources)
    if (!ReadImportSource(s, items)) return 1;

  // The pages: each group on pages of its own, in the order they came.
  std::vector<std::string> groups;
  // The map sorts by name, so groups keeps the order of first appearance beside it. Sources with
  // the same group name share its pages. The lists point into items, which must not grow from here
  // on.
  std::map<std::string, std::vector<const ImportItem*>> byGroup;
  for (const ImportItem& it : items) {
    if (byGroup.find(it.group) == byGroup.end()) groups.push_back(it.group);
    byGroup[it.group].push_back(&it);
  }
  struct Page {
    std::string group;
    int number;
    std::vector<const ImportItem*> items;
  };
  std::vector<Page> pages;
  size_t dropped = 0;
  for (const std::string& g : groups) {
    const auto& list = byGroup[g];
    // A group of 45 makes pages numbered 1, 2 and 3 with 20, 20 and 5 items.
    for (size_t k = 0; k < list.size(); k += 20) {
      if (pages.size() == 10) {
        dropped += list.size() - k;
        continue;
      }
      pages.push_back({g, static_cast<int>(k / 20) + 1,
                       std::vector<const ImportItem*>(list.begin() + static_cast<long>(k),
                                                      list.begin() + static_cast<long>(std::min(k + 20, list.size())))});
    }
  }
  if (dropped > 0) fprintf(stderr, "qk import: %zu items left out: ten pages hold 200\n", dropped);

  Encoder enc{lossy};
  // The generated titles (free rows, the editor item) in the account's language.
  const Catalogue& texts = CatalogueFromEnvironment();
  const std::string emptyTitle(reinterpret_cast<const char*>(texts.starterEmpty.bytes), texts.starterEmpty.len);
  const std::string editorTitle(reinterpret_cast<const char*>(texts.starterEditor.bytes), texts.starterEditor.len);
  // Holds the labels taken so far over all pages, since a label may not appear twice in the
  // library.
  std::set<std::string> used;
  std::string text;
  {
    const std::string head = NewLibraryHead();
    for (char c : head) c == '\n' ? text += "\r\n" : text += c;
  }
  Line(text, "*SETUP");
  // All ten pages are written with twenty item lines each, used or not. An item's index follows
  // from its place, so the editor item lands on 200 only after 200 others.
  for (int k = 0; k < 10; ++k) {
    std::string page(1, '*');  // appended: GCC 12 sees a false overlap in "*" + name
    page += k < static_cast<int>(pages.size()) ? PageName(enc, pages[k].group, pages[k].number)
                                               : "PAGE" + std::to_string(k + 1);
    Line(text, page);
    for (int row = 0; row < 20; ++row) {
      const int index = k * 20 + row;
      // Null for a free row, be it past the end of a page's items or on a page no group filled.
      const ImportItem* it = k < static_cast<int>(pages.size()) && row < static_cast<int>(pages[k].items.size())
                                 ? pages[k].items[row]
                                 : nullptr;
      std::string label;
      if (it && !it->label.empty()) {
        std::string wish = enc(it->label, *it);
        bool lead = false;
        // Upper case comes before the test for duplicates, so that "a" and "A" count as the same
        // label.
        for (char& c : wish) c = static_cast<char>(UpperCaseByte(static_cast<uint8_t>(c), lead));
        // The name test stands first so that a refused label is not entered in used. When two
        // items wish for the same label the first gets it, and the second falls to NextFreeLabel
        // below.
        if (LabelIsFileName(wish.c_str()) && used.insert(wish).second) label = wish;
      }
      if (label.empty()) label = NextFreeLabel(used, index);
      if (!it) {
        Line(text, ItemLine(label, emptyTitle));
        continue;
      }
      Line(text, ItemLine(label, enc(it->title, *it)));
      for (const std::string& b : it->body) Line(text, enc(b, *it));
    }
  }
  Line(text, "*EDITOR");
  Line(text, ItemLine(NextFreeLabel(used, kEditorItem), editorTitle));
  // Plain ASCII, the same bytes in Shift-JIS, so it needs no conversion.
  Line(text, kEditorLine);
  Line(text, "*IDLE");
  text += '\x1a';
  // Tested only now, so that one run has named all the faults.
  if (enc.faults > 0 && !lossy) {
    fprintf(stderr, "qk import: nothing written: %d characters without a Shift-JIS code (--lossy writes \"?\")\n",
            enc.faults);
    return 1;
  }

  ToolLibrary lib;
  if (!ResolveNewToolLibrary(st, into, lib)) return 2;
  std::vector<unsigned char> old;
  // The old bytes serve only to show that the file exists; the backup is the rewrite's work. A
  // file that exists but cannot be read stops the run even with --force.
  if (ReadWholeFile(lib.host.c_str(), old)) {
    if (!force) {
      fprintf(stderr, "qk import: %s exists: not overwritten (--force writes it, keeping it as its .BAK)\n",
              lib.display.c_str());
      return 1;
    }
  } else if (errno != ENOENT) {
    BatchMessage(strerror(errno), lib.display.c_str());
    return 1;
  }
  const std::vector<unsigned char> bytes(text.begin(), text.end());
  if (!RewriteToolLibrary(st, lib, bytes, "import")) return 1;
  size_t count = 0;
  // Counts what is on the pages, without the items left out.
  for (const Page& pg : pages) count += pg.items.size();
  printf("imported %zu items on %zu pages into %s\n", count, pages.size(), lib.display.c_str());
  // What the menu will make of it, for the user to see.
  for (const CheckFinding& f : ToolFindings(st, lib, bytes, false))
    fprintf(stderr, "%s:%u: %s\n", lib.display.c_str(), f.line, f.text.c_str());
  // Findings do not change the status, as the library is already written.
  return 0;
}

}  // namespace qk

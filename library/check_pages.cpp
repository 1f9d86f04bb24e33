// Page lines and sections: how the item count of each section lines pages
// up with sections, the names the program takes, and the page files the
// page keys open.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/program.h"
#include "library/check_run.h"
#include "library/page_files.h"
#include "platform/dos.h"

namespace qk {

namespace {

// Items on one menu page. Page k, counted from 1, shows items (k-1)*20 to k*20-1, counted from 0.
constexpr int kPerPage = 20;
constexpr uint8_t kCR = 0x0D, kLF = 0x0A;

// The section an item belongs to by position: the last page line before it
// among the thirteen; -1 before the first.
int SectionOfItem(const Program& p, int index) {
  int s = -1;
  for (int k = 0; k < kSections; ++k)
    if (p.pages.section[k].present && p.pages.section[k].pos < p.lib.items[index].pos) s = k;
  return s;
}

// Drops the trailing spaces of the seven-byte field; a name of spaces alone gives an empty string.
std::string Trimmed(const uint8_t name[7]) {
  int n = 7;
  while (n > 0 && name[n - 1] == ' ') --n;
  return Utf8Of(name, static_cast<size_t>(n));
}

// Counts up to the first item that does not exist, so valid indexes run from 0 to the result minus
// 1.
int ItemCount(const Program& p) {
  int n = 0;
  while (n < kItems && ItemExists(p.lib, n)) ++n;
  return n;
}

// Takes the page from 0 and names the sections in the order their items appear, each run of items
// once.
std::string SectionsOfPage(const Program& p, int page, int items) {
  std::string out;
  // Must differ from every section number and from -1, which SectionOfItem returns for items
  // before the first page line.
  int last = -2;
  for (int i = page * kPerPage; i < (page + 1) * kPerPage && i < items; ++i) {
    const int s = SectionOfItem(p, i);
    if (s == last) continue;
    if (!out.empty()) out += " and ";
    // Appended, not "P" + std::to_string(s): GCC 12 at -O2 warns falsely
    // there (-Wrestrict in char_traits.h, GCC bug 105651).
    if (s < 0) out += "items before the first page line";
    else out.append("P").append(std::to_string(s));
    last = s;
  }
  return out;
}

// Page k shows section Pk only while every section before it holds exactly 20 items, because pages
// are cut by item position and not at page lines. The checks here look for what breaks that match.
void CheckCounts(CheckRun& r) {
  const Program& p = r.p;
  const int items = ItemCount(p);
  int before = 0, inP0 = 0;
  for (int i = 0; i < items; ++i) {
    const int s = SectionOfItem(p, i);
    if (s < 0) ++before;
    if (s == 0) ++inP0;
  }
  // A library without page lines has no sections to fall out of step, so it is not reported.
  if (before > 0 && p.pages.lineCount > 0)
    Report(r, p.lib.items[0].line, Fmt("%d items stand before the first page line: they belong to no section, and "
                                       "page 1 starts with them", before));
  if (inP0 > 0) {
    // Ends without a bound on first, since inP0 > 0 means such an item exists.
    int first = 0;
    while (SectionOfItem(p, first) != 0) ++first;
    Report(r, p.lib.items[first].line, Fmt("section P0 holds %d items: they are shown on page 1, so no page shows "
                                           "its own section", inP0));
  }
  // P0, P11 and P12 are left out: they have no numbered page and are reached by keys of their own.
  for (int k = 1; k <= 10; ++k) {
    const PageSection& sec = p.pages.section[k];
    if (!sec.present) continue;
    int count = 0, last = -1;
    for (int i = 0; i < items; ++i)
      if (SectionOfItem(p, i) == k) {
        ++count;
        last = i;
      }
    // Whether items follow this section. When it is empty there is no last item to go by, so
    // positions are compared with its page line instead.
    const bool later = last >= 0 ? last + 1 < items : [&] {
      for (int i = 0; i < items; ++i)
        if (p.lib.items[i].pos > sec.pos) return true;
      return false;
    }();
    // A short section does harm only if items follow. With 15 items in P1 and 20 in P2, page 1
    // shows P1 and five items of P2, and page 2 starts at P2's sixth. More than 20 is reported
    // even in the last section.
    if (count == kPerPage || (count < kPerPage && !later)) continue;
    const std::string name = Trimmed(sec.name);
    if (count > kPerPage)
      Report(r, LineAt(r, sec.pos),
             Fmt("section P%d (%s) holds %d items, not 20: page %d shows 20 of them, the rest move to later pages, "
                 "and loading its page file replaces all %d", k, name.c_str(), count, k, count));
    else
      Report(r, LineAt(r, sec.pos),
             Fmt("section P%d (%s) holds %d items, not 20: page %d shows %s, and every later page is shifted",
                 k, name.c_str(), count, k, SectionsOfPage(p, k - 1, items).c_str()));
  }
}

// The nth page line the index pass read belongs to section n-1, so count must advance for each
// one, including those past the thirteenth.
void CheckPageLines(CheckRun& r) {
  const uint8_t* img = r.p.lib.image;
  int count = 0;
  for (const CheckLine& l : r.lines) {
    if (l.kind != LineKind::Page || !l.indexed) continue;
    ++count;
    const uint8_t* t = img + l.start;
    if (count > kSections) {
      Report(r, l.number, Fmt("a page line after the thirteenth names no section: \"%s\" only ends the body above it",
                              Utf8Of(t, static_cast<size_t>(l.textLen)).c_str()));
      continue;
    }
    const int nameLen = l.textLen - 1;
    const PageSection& sec = r.p.pages.section[count - 1];
    // A name of exactly seven bytes is reported only if its last byte was not taken as written.
    if (nameLen > 7 || (nameLen == 7 && sec.name[6] != t[7])) {
      Report(r, l.number, Fmt("the page name \"%s\" has %d bytes: the program takes \"%s\"",
                              Utf8Of(t + 1, static_cast<size_t>(nameLen)).c_str(), nameLen,
                              Utf8Of(sec.name, 7).c_str()));
    }
    if (l.afterBody) {
      // These characters suggest a command with a wildcard, such as "*.TXT", rather than a name.
      // The search starts after the leading "*", which every page line has.
      bool command = false;
      for (int i = 1; i < l.textLen; ++i)
        if (t[i] == '.' || t[i] == '/' || t[i] == '$' || t[i] == '*') command = true;
      if (command)
        Report(r, l.number, "the line begins with \"*\", so it is a page line that ends the item above, not a "
                            "command of it: start it with a blank");
    }
  }
}

// True only for a regular file; a folder of that name, or a path that does not resolve to the
// host, counts as absent.
bool Exists(const Program& p, const char* dosPath) {
  char host[kHostPath];
  struct stat sb;
  return ResolveDosPath(p.m.dos, dosPath, host, sizeof host) && stat(host, &sb) == 0 && S_ISREG(sb.st_mode);
}

const char* KeysOf(int k) {
  switch (k) {
    case 0: return "; and SHIFT+;";
    case 11: return ", and SHIFT+,";
    case 12: return ". and SHIFT+.";
    default: return "/ and SHIFT+/ on its page";
  }
}

// Compares the page file the program would open for each section with the name as written. Without
// a folder in the library's path there is nothing to form page file paths from, so nothing is
// checked.
void CheckPageFiles(CheckRun& r) {
  Program& p = r.p;
  if (p.pages.dirLen == 0) return;
  std::string missing;
  const int items = ItemCount(p);
  for (int k = 0; k < kSections; ++k) {
    const PageSection& sec = p.pages.section[k];
    // Pages that show items need a section. With 45 items, P1 to P3 are expected, as they start at
    // items 0, 20 and 40; P4 would start at 60 and is not missed.
    if (!sec.present) {
      // "/" on a page that shows items opens its section's page file.
      if (k >= 1 && k <= 10 && (k - 1) * kPerPage < items)
        missing += (missing.empty() ? "P" : ", P") + std::to_string(k);
      continue;
    }
    const uint32_t line = LineAt(r, sec.pos);
    // The names in p.pages are read below for this section, so this call has to come before them
    // in each round.
    const bool fits = PageFileName(p, k);
    if (std::strcmp(p.pages.fileName, ".LB") == 0) {
      Report(r, line, Fmt("section P%d has a blank name: its page keys (%s) open a page file named \".LB\"", k,
                          KeysOf(k)));
      continue;
    }
    // The page file under the name as written: blanks and all, uncut.
    const uint8_t* t = p.lib.image + sec.pos + 1;
    int n = 0;
    while (sec.pos + 1u + static_cast<uint32_t>(n) < p.lib.dataEnd && t[n] != kCR && t[n] != kLF && t[n] != kEndMark) ++n;
    // The written name matters only if it differs from the program's, the program's file is absent
    // and this one exists. For "*MY DOC" the program opens MYDOC.LB, so a file "MY DOC.LB" would
    // be found by nobody.
    char written[kHostPath];
    std::snprintf(written, sizeof written, "%s%.*s.LB", p.pages.dir, n, reinterpret_cast<const char*>(t));
    const std::string name = Utf8Of(reinterpret_cast<const uint8_t*>(p.pages.fileName), strlen(p.pages.fileName));
    if (!fits) {
      Report(r, line, Fmt("the page file of P%d, %s, makes a path longer than 39 characters: its page keys (%s) "
                          "report \"%s\"", k, name.c_str(), KeysOf(k), Said(Txt(p).noPageFile).c_str()));
    } else if (std::strcmp(written + p.pages.dirLen, p.pages.fileName) != 0 && !Exists(p, p.pages.filePath) &&
               Exists(p, written)) {
      Report(r, line, Fmt("the page keys of P%d (%s) open %s, which does not exist; \"%s\" is not the page file "
                          "(blanks are left out, seven bytes kept)", k, KeysOf(k), name.c_str(),
                          Utf8Of(reinterpret_cast<const uint8_t*>(written + p.pages.dirLen),
                                 strlen(written + p.pages.dirLen)).c_str()));
    }
  }
  if (!missing.empty() && !r.in.pageFile) {
    uint32_t line = 1;
    for (const CheckLine& l : r.lines)
      if (l.kind == LineKind::Page && l.indexed) line = l.number;
    Report(r, line, Fmt("the library has %d page lines: the sections of pages that show items (%s) have none, so "
                        "\"/\" on those pages opens a page file named \".LB\"", p.pages.lineCount, missing.c_str()));
  }
}

}  // namespace

// A page file is a single section, so counts per page and the page files of other sections apply
// only to a library.
void CheckSections(CheckRun& r) {
  CheckPageLines(r);
  if (r.in.pageFile) return;
  CheckCounts(r);
  CheckPageFiles(r);
}

}  // namespace qk

// Items: their labels as the run finds them and names its batch after them,
// their titles as the menu shows them, and their bodies as the run batch
// and the batch processor read them.
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/percent.h"
#include "core/program.h"
#include "exec/batch_file.h"
#include "exec/run_batch.h"
#include "library/check_run.h"
#include "library/setting_lines.h"
#include "screen/menu_text.h"

namespace qk {

namespace {

constexpr uint8_t kLF = 0x0A;
// Counted from 0 like CheckLine::item, so this is the 248th and last item the program reads.
constexpr int kIdleItem = 247;

// Space, tab or the two-byte Shift-JIS space 81 40. A lone 81h just before end is no blank, so a
// caller may step two bytes whenever the blank begins with 81h.
bool Blank(const uint8_t* s, uint32_t i, uint32_t end) {
  return s[i] == ' ' || s[i] == '\t' || (s[i] == 0x81 && i + 1 < end && s[i + 1] == 0x40);
}

// The label as written: after the "/" and its spaces, up to the first
// blank, CR or LF.
void WrittenLabel(const CheckRun& r, const CheckLine& l, uint32_t* from, uint32_t* to) {
  const uint8_t* img = r.p.lib.image;
  const uint32_t end = l.start + static_cast<uint32_t>(l.textLen);
  // Only spaces are skipped after the "/": a tab there ends the label at once and leaves it empty.
  // The second loop steps over two-byte characters whole, because a trail byte can be 81h: in 83
  // 81 40 the character is 83 81 followed by "@", not a blank at 81 40.
  uint32_t i = l.start + 1;
  while (i < end && img[i] == ' ') ++i;
  *from = i;
  while (i < end && !Blank(img, i, end)) i += (IsSjisLead(img[i]) && i + 1 < end) ? 2 : 1;
  *to = i;
}

// Asked only for an item line that follows body lines, where a stray command is likelier than a
// new item. An ordinary label such as "001" gives false.
bool LooksLikeCommand(const CheckRun& r, const CheckLine& l) {
  uint32_t a, b;
  WrittenLabel(r, l, &a, &b);
  if (a == b) return true;  // "/" and nothing (or a tab) after its spaces
  for (uint32_t i = a; i < b; ++i)
    if (r.p.lib.image[i] == '/') return true;  // a path: /usr/bin/foo
  return false;
}

const char* LabelFaultText(LabelFault f) {
  switch (f) {
    case LabelFault::Empty: return "it is empty";
    case LabelFault::TooLong: return "it has more than twelve characters";
    case LabelFault::Separator: return "it holds \\, / or :";
    case LabelFault::OnlyDots: return "it is made only of dots";
    case LabelFault::Device: return "it names a DOS device";
    case LabelFault::None: break;
  }
  // Reached when the name alone has no fault although RunBatchTempPath refused it, so what remains
  // is the path it would form.
  return "its path would be too long or name the library or QK.BAT";
}

// Every label the run can find, with the line it finds: the first line
// from the top whose label matches, as the run looks items up.
struct FirstLine {
  uint32_t start, number;
};
using LabelLines = std::unordered_map<std::string, FirstLine>;

// Keys come from every line, not just item lines, since the lookup being imitated tests them all.
// try_emplace keeps the entry already there, so the topmost line wins a duplicate key.
LabelLines IndexLabels(const CheckRun& r) {
  LabelLines first;
  char key[kLabelKey];
  for (const CheckLine& l : r.lines)
    if (LineLabelKey(r.p.lib.image + l.start, l.len, key)) first.try_emplace(key, FirstLine{l.start, l.number});
  return first;
}

// Follows the order in which choosing the item can go wrong: a label too long to be looked up,
// then one that finds another line, then one that cannot name the run batch. At most one finding
// is made. ItemName must run first, since the name compared below is taken from p.exec.itemName.
void CheckLabel(CheckRun& r, const CheckLine& l, const LabelLines& labels) {
  Program& p = r.p;
  const int index = l.item;
  uint32_t a, b;
  WrittenLabel(r, l, &a, &b);
  const std::string label = Utf8Of(p.lib.image + a, b - a);
  ItemName(p, index);
  if (b - a > 12) {
    Report(r, l.number, Fmt("the label \"%s\" has %u characters: the run looks items up by at most twelve, so "
                            "choosing this item runs no command", label.c_str(), b - a));
    return;
  }
  char name[13];
  std::memcpy(name, p.exec.itemName, sizeof name);
  const auto found = labels.find(name);
  if (found != labels.end() && found->second.start != p.lib.items[index].pos) {
    Report(r, l.number, Fmt("the label \"%s\" is the label of line %u too (case does not count): choosing this "
                            "item runs that one", label.c_str(), found->second.number));
  } else if (!RunBatchTempPath(p)) {
    const LabelFault f = LabelFileNameFault(name);
    Report(r, l.number, Fmt("the label \"%s\" cannot name the run batch (%s): choosing this item ends with "
                            "\"%s\"", label.c_str(), LabelFaultText(f), Said(Txt(p).batchNotWritten).c_str()));
  }
}

// Compares where the title was written, the first non-blank after the label, with where
// SplitItemRow says the menu starts it. An item with a label and no title is passed over.
void CheckTitle(CheckRun& r, const CheckLine& l) {
  const uint8_t* img = r.p.lib.image;
  const ItemRowParts parts = SplitItemRow(r.p.lib, l.start);
  uint32_t a, b;
  WrittenLabel(r, l, &a, &b);
  uint32_t title = b;
  while (title < parts.lineEnd && Blank(img, title, parts.lineEnd)) title += img[title] == 0x81 ? 2 : 1;
  if (title >= parts.lineEnd || parts.title == title) return;
  const std::string label = Utf8Of(img + a, b - a);
  // The label is shorter than its field and the title begins inside it. In "/001 title" the title
  // is at offset 5 but the menu starts at offset 8, so "tit" is lost. The other branch is the
  // reverse: "/ABCDEFGHI x" shows "ABCDEFG" as label and "HI" as the start of the title.
  if (parts.title > title) {
    Report(r, l.number, Fmt("the menu skips seven bytes after the \"/\" and its spaces, so the title loses \"%s\": "
                            "write the label with blanks to fill seven bytes (\"/001    title\")",
                            Utf8Of(img + title, parts.title - title).c_str()));
  } else {
    Report(r, l.number, Fmt("the label \"%s\" is longer than the seven-byte label field: the menu shows \"%s\" as "
                            "the label and \"%s\" as the start of the title", label.c_str(),
                            Utf8Of(img + parts.label, static_cast<size_t>(parts.labelLen)).c_str(),
                            Utf8Of(img + parts.title, b - parts.title).c_str()));
  }
}

// What the parameter prompt asks for and what the batch processor
// substitutes, over one item's body.
struct Parameters {
  uint8_t asked = 0;    // the highest the scan counts ('1'..'9'), 0: none
  uint16_t used = 0;    // bit d: %d is substituted
  // Line of the first %1 to %9 that is substituted; 0 while there is none, as line numbers start
  // at 1.
  uint32_t firstLine = 0;
};

// Reads the line twice, once as the parameter prompt scans it and once as the batch processor
// does, because the two can disagree. Results add up in par over all lines of a body, and
// ReportParameters compares them at its end.
void CheckPercents(CheckRun& r, const CheckLine& l, Parameters& par) {
  const uint8_t* t = r.p.lib.image + l.start;
  // The scan looks through the line as the reader returned it.
  const size_t len = static_cast<size_t>(l.len);
  // The scan ends at the LF, or at the full returned length when the line was cut before its LF.
  const void* lf = std::memchr(t, kLF, len);
  const size_t scanEnd = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - t) : len;
  for (const void* at = std::memchr(t, '%', scanEnd); at != nullptr;) {
    const int i = static_cast<int>(static_cast<const uint8_t*>(at) - t);
    if (CountsAsParameter(t, l.len, i) && t[i + 1] > par.asked) par.asked = t[i + 1];
    const size_t next = static_cast<size_t>(i) + 1;
    // Moves on by one byte only, so each % is tested on its own. The second pass instead resumes
    // at the end of a token and never reads a consumed % again.
    at = next < scanEnd ? std::memchr(t + next, '%', scanEnd - next) : nullptr;
  }
  const size_t n = static_cast<size_t>(l.textLen);
  for (size_t i = NextPercent(t, n, 0); i < n; i = NextPercent(t, n, i)) {
    const PercentToken tok = ReadPercent(t, n, i);
    // %0 is left out: it is not one of the words typed at the prompt.
    if (tok.kind == PercentKind::Argument && tok.digit > 0) {
      // One bit per digit: %3 sets bit 3, value 8.
      par.used = static_cast<uint16_t>(par.used | (1u << tok.digit));
      if (par.firstLine == 0) par.firstLine = l.number;
    } else if (tok.kind == PercentKind::Lone) {
      Report(r, l.number, Fmt("the \"%%\" at column %zu starts no parameter or variable and is dropped when the "
                              "line runs (write %%%% for a literal %%)", i + 1));
    } else if (tok.kind == PercentKind::Variable) {
      // A variable token with an empty name or with other characters is more likely plain text. In
      // "50% to 60% done" the text between the signs, " to 60", would be the name, and its spaces
      // give it away.
      bool name = tok.nameLen > 0;
      for (size_t k = tok.name; k < tok.name + tok.nameLen; ++k) {
        const uint8_t c = t[k];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '?' ||
              c == '$'))
          name = false;
      }
      if (!name)
        Report(r, l.number, Fmt("\"%s\" at column %zu is read as a variable named \"%s\" (empty unless set): write "
                                "%%%% for a literal %%", Utf8Of(t + i, tok.end - i).c_str(), i + 1,
                                Utf8Of(t + tok.name, tok.nameLen).c_str()));
    }
    i = tok.end;
  }
}

// Call once per item, after its last body line. A parameter the prompt misses ends the report, so
// the later findings are made only when everything used is also asked for.
void ReportParameters(CheckRun& r, const CheckLine& item, const Parameters& par) {
  const int asked = par.asked ? par.asked - '0' : 0;
  // Names just the lowest digit above the scan's highest: with 2 asked and %1, %4 and %5 used, the
  // finding is for %4.
  for (int d = 1; d <= 9; ++d)
    if ((par.used & (1u << d)) && d > asked) {
      Report(r, par.firstLine, Fmt("the body uses %%%d, but the menu's parameter scan does not see it: the prompt "
                                   "%s, and %%%d stays empty", d, asked ? "asks for fewer" : "never comes", d));
      return;
    }
  if (asked == 0) return;
  std::string unused;
  // The prompt asks for every number up to the highest, so gaps count as unused: a body with %1
  // and %3 gives "%2".
  for (int d = 1; d <= asked; ++d)
    if (!(par.used & (1u << d))) unused += (unused.empty() ? "%" : ", %") + std::to_string(d);
  if (!unused.empty()) {
    Report(r, item.number, Fmt("the prompt asks for %%1%s%s, but the body never uses %s: the words typed for them "
                               "go nowhere", asked > 1 ? Said(Txt(r.p).paramRange).c_str() : "",
                               asked > 1 ? std::to_string(asked).c_str() : "",
                               unused.c_str()));
  }
  if (item.item == kIdleItem && r.p.settings.idleLimit > 0)
    Report(r, item.number, "the idle time-out item asks for parameters: after the time-out the menu waits at the "
                           "prompt for someone to answer");
}

}  // namespace

// Takes the item lines in file order. An item that looks like a misplaced command gets that one
// finding, as remarks on its label and title would only mislead.
void CheckItems(CheckRun& r) {
  std::vector<uint32_t> itemLine;
  const LabelLines labels = IndexLabels(r);
  bool past = false;
  for (const CheckLine& l : r.lines) {
    if (l.kind != LineKind::Item) continue;
    if (l.item >= kItems) {
      // One finding stands for all surplus items. With 251 item lines, the first surplus one has
      // index 248 and is told as item 249 and the 2 after it. itemLine.back() is then the 248th
      // item line.
      if (!past) {
        past = true;
        Report(r, l.number, Fmt("item %d and the %d after it are never shown: the program reads 248 items and "
                                "nothing after line %u, the 248th item line", l.item + 1, r.itemLines - l.item - 1,
                                itemLine.back()));
      }
      continue;
    }
    itemLine.push_back(l.number);
    if (l.afterBody && LooksLikeCommand(r, l)) {
      Report(r, l.number, "the line begins with \"/\", so it starts a new item instead of running as a command of "
                          "the item above: start it with a blank or write \"command /...\"");
      continue;
    }
    CheckLabel(r, l, labels);
    CheckTitle(r, l);
  }
}

// Gathers parameters from one item line to the next item or page line, then reports them against
// the item. Bodies of items past the 248th are skipped by leaving item null.
void CheckBodies(CheckRun& r) {
  Parameters par;
  const CheckLine* item = nullptr;
  for (const CheckLine& l : r.lines) {
    if (l.kind == LineKind::Item || l.kind == LineKind::Page) {
      if (item) ReportParameters(r, *item, par);
      item = l.kind == LineKind::Item && l.item < kItems ? &l : nullptr;
      par = Parameters{};
      continue;
    }
    if (!item || l.item != item->item) continue;
    // A "#" line directly under its item line has afterBody false and gets no finding here; one
    // further down does. Either way it is still searched for percent signs below, because it runs
    // as a command too.
    if (l.kind == LineKind::Setting && l.afterBody && l.indexed) {
      const SettingFields f = LocateSettingFields(r.p.lib.image + l.start, l.textLen);
      const bool applied = (f.number >= 0 && f.number < kElements && f.attr >= 0) || f.value >= 0;
      if (applied)
        Report(r, l.number, Fmt("the line begins with \"#\": besides running as a command of the item above it is "
                                "applied as setting #%02d", f.number));
    }
    CheckPercents(r, l, par);
  }
  // The last body has no line after it to close it, so it is reported here.
  if (item) ReportParameters(r, *item, par);
}

}  // namespace qk

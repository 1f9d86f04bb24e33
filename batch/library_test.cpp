// The libraries this system ships: the starter library that qk writes for a
// new account, and the bundled example with its page files. Both must load
// the way the menu reads them: Shift-JIS, CR LF, one end mark, sections and
// pages aligned, the editor item at index 200.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "platform/sjis.h"
#include "tests/support/batch_fixture.h"
#include "tests/support/temp_dir.h"

namespace qk::test {
namespace {

// `line` keeps the whole item line, and `body` gathers the lines after it up to the next item. A
// page line does not end the body: a plain line between a page line and its first item lands on
// the last item of the section before.
struct LbItem {
  std::string label, line;
  std::vector<std::string> body;
};

// `pages` and `itemsInSection` grow together, so one index serves both. `items` runs on across the
// sections; with P0 empty and twenty items in each of P1 to P10, item k of section s is items[(s -
// 1) * 20 + k].
struct LbFile {
  std::vector<std::string> lines;  // without CR LF
  std::vector<std::string> pages;  // page names, in order
  std::vector<int> itemsInSection;
  std::vector<LbItem> items;
  std::set<std::string> settings;  // "#NN"
};

// Checks the byte-level rules and splits the file into its kinds of line.
LbFile ParseLb(const std::string& bytes, bool withRecord) {
  LbFile f;
  EXPECT_FALSE(bytes.empty());
  // An EXPECT only records its failure and goes on, so the empty case has to leave here before
  // back() is called.
  if (bytes.empty()) return f;
  EXPECT_EQ(bytes.back(), '\x1a') << "the end mark is the last byte";
  EXPECT_EQ(bytes.find('\x1a'), bytes.size() - 1) << "exactly one end mark";
  std::string text = bytes.substr(0, bytes.size() - 1);
  EXPECT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line ends with CR LF";
  size_t i = 0;
  while (i < text.size()) {
    size_t e = text.find("\r\n", i);
    // A last line without CR LF runs to the end of the text; i then passes the end and the loop
    // stops.
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(i, e - i);
    // The split is made at CR LF pairs only, so a CR or LF still in the line stands alone.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare CR or LF: " << line;
    EXPECT_LE(line.size(), 126u) << "longer than the menu reads: " << line;
    // The walk goes by whole characters because a Shift-JIS trail byte can equal an ASCII one: 83
    // 5C is checked once as 835C, and 5C is never taken for a character of its own.
    for (size_t k = 0; k < line.size();) {
      uint8_t b = static_cast<uint8_t>(line[k]);
      uint16_t code = b;
      size_t w = 1;
      if (IsSjisLead(b)) {
        EXPECT_LT(k + 1, line.size()) << "a cut two-byte character: " << line;
        if (k + 1 >= line.size()) break;
        code = static_cast<uint16_t>((b << 8) | static_cast<uint8_t>(line[k + 1]));
        w = 2;
      }
      // Tab is the one control code let through; any other code below 0x20 fails even if it has a
      // Unicode value.
      EXPECT_TRUE(code == '\t' || (code >= 0x20 && SjisToUnicode(code) != 0))
          << "not Shift-JIS: " << std::hex << code << " in " << line;
      k += w;
    }
    f.lines.push_back(line);
    i = e + 2;
  }
  size_t first = 0;
  if (withRecord) {
    const std::string& r = f.lines.at(0);
    EXPECT_EQ(r.size(), 12u) << "the resume record";
    // For "0101014000C8" this gives page 1 and position 1; the remaining eight characters need
    // only be digits or capital A to F.
    int page = (r[0] - '0') * 10 + (r[1] - '0');
    int pos = (r[2] - '0') * 10 + (r[3] - '0');
    EXPECT_TRUE(page >= 1 && page <= 10 && pos >= 1 && pos <= 20) << r;
    EXPECT_EQ(r.find_first_not_of("0123456789ABCDEF", 4), std::string::npos) << r;
    first = 1;
  }
  for (size_t k = first; k < f.lines.size(); ++k) {
    const std::string& line = f.lines[k];
    if (!line.empty() && line[0] == '*') {
      f.pages.push_back(line.substr(1));
      f.itemsInSection.push_back(0);
    } else if (!line.empty() && line[0] == '/') {
      LbItem it;
      it.line = line;
      // In "/001    Title" the first blank is at 4, so three bytes from 1 give "001".
      it.label = line.substr(1, line.find(' ') - 1);
      f.items.push_back(it);
      if (!f.itemsInSection.empty()) ++f.itemsInSection.back();
    } else {
      // The key is cut to "#NN" to match the lookups in the tests. A setting line also joins the
      // body of the item before it, if there is one.
      if (!line.empty() && line[0] == '#') f.settings.insert(line.substr(0, 3));
      if (!f.items.empty()) f.items.back().body.push_back(line);
    }
  }
  std::set<std::string> labels;
  for (const auto& it : f.items) {
    // Three digits, then blanks up to the seven-byte label field.
    EXPECT_EQ(it.label.size(), 3u) << it.line;
    EXPECT_EQ(it.label.find_first_not_of("0123456789"), std::string::npos) << it.line;
    // The slash is byte 0, the label bytes 1 to 3, the blanks bytes 4 to 7, and the title starts
    // at byte 8.
    EXPECT_EQ(it.line.substr(4, 4), "    ") << it.line;
    EXPECT_GT(it.line.size(), 8u) << "an item without a title: " << it.line;
    EXPECT_TRUE(labels.insert(it.label).second) << "label used twice: " << it.label;
  }
  return f;
}

// A "%" with another just before it does not count, so "%1" is a parameter while "%%1" is text the
// shell gets as "%1".
bool UsesParameter(const LbItem& it, char digit) {
  for (const auto& l : it.body)
    for (size_t k = 0; k + 1 < l.size(); ++k)
      if (l[k] == '%' && l[k + 1] == digit && (k == 0 || l[k - 1] != '%')) return true;
  return false;
}

// Sections P0 to P12 named, P0 without items, twenty items in each of
// P1..P10, and the editor item at index 200 with its line-number place.
void CheckLayout(const LbFile& f) {
  // The fixed indexes below rely on this count, so a mismatch ends the function here.
  ASSERT_EQ(f.pages.size(), 13u);
  EXPECT_EQ(f.itemsInSection[0], 0);
  for (int s = 1; s <= 10; ++s) EXPECT_EQ(f.itemsInSection[s], 20) << "section P" << s;
  for (const auto& name : f.pages) {
    EXPECT_FALSE(name.empty());
    // The limit is in bytes: three two-byte characters and one single-byte one fill it.
    EXPECT_LE(name.size(), 7u);
    EXPECT_EQ(name.find_first_of(" \t"), std::string::npos) << "a page file name keeps no blanks";
  }
  ASSERT_GT(f.items.size(), 200u);
  // P1 to P10 hold indexes 0 to 199, so this is the first item after P10.
  const LbItem& editor = f.items[200];
  ASSERT_EQ(editor.body.size(), 1u);
  const std::string& line = editor.body[0];
  EXPECT_NE(line.find("%QKLIB%"), std::string::npos) << line;
  // A sign counts only with a digit right after it, as in "+1"; the search steps past others, such
  // as the dash of an option, until one fits or none is left.
  size_t sign = line.find_first_of("+-");
  while (sign != std::string::npos && !(sign + 1 < line.size() && isdigit(line[sign + 1])))
    sign = line.find_first_of("+-", sign + 1);
  EXPECT_NE(sign, std::string::npos) << "no line-number place in " << line;
  EXPECT_EQ(line.rfind("qk edit ", 0), 0u) << "the editor item runs qk edit: " << line;
  for (int nn = 0; nn <= 11; ++nn) {
    char key[4];
    snprintf(key, sizeof key, "#%02d", nn);
    EXPECT_TRUE(f.settings.count(key)) << key;
  }
}

TEST(StarterLibrary, LoadsAsTheMenuReadsIt) {
  std::string bytes(32768, '\0');
  size_t n = StarterLibrary(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  ASSERT_GT(n, 0u);
  // Cut to the written length, since ParseLb expects the end mark as the very last byte.
  bytes.resize(n);
  LbFile f = ParseLb(bytes, true);
  CheckLayout(f);
  EXPECT_EQ(f.lines[0], "0101014000C8");
  bool param = false;
  for (const auto& it : f.items) param = param || UsesParameter(it, '1');
  EXPECT_TRUE(param) << "an item that asks for a file";
  EXPECT_EQ(StarterLibrary(reinterpret_cast<uint8_t*>(bytes.data()), 100), 0u)
      << "a buffer too small gives nothing";
}

TEST(ExampleLibrary, LoadsAsTheMenuReadsIt) {
  std::string bytes = ReadAll(std::string(QK_SOURCE_DIR) + "/examples/MENU.LB");
  LbFile f = ParseLb(bytes, true);
  CheckLayout(f);
  EXPECT_EQ(f.items.size(), 248u) << "every role has an item, the time-out one included";
  for (int nn = 50; nn <= 53; ++nn) {
    char key[4];
    snprintf(key, sizeof key, "#%02d", nn);
    EXPECT_TRUE(f.settings.count(key)) << key;
  }
  int one = 0, two = 0;
  // Only the items of P1 to P10 are counted; one that uses both parameters adds to both totals.
  for (int k = 0; k < 200; ++k) {
    one += UsesParameter(f.items[k], '1');
    two += UsesParameter(f.items[k], '2');
  }
  EXPECT_GT(one, 10);
  EXPECT_GT(two, 3);
  int direct = 0;
  // A body counts as filled as soon as one line follows the item, even a blank one.
  for (int k = 201; k <= 246; ++k) direct += !f.items[k].body.empty();
  EXPECT_GE(direct, 3) << "a few direct-key items do something";
  EXPECT_FALSE(f.items[247].body.empty()) << "the time-out item";
}

TEST(ExampleLibrary, PageFilesReplaceTheirSection) {
  std::string dir = std::string(QK_SOURCE_DIR) + "/examples/";
  LbFile lib = ParseLb(ReadAll(dir + "MENU.LB"), true);
  ASSERT_EQ(lib.pages.size(), 13u);
  for (const char* name : {"NET", "MEMO"}) {
    SCOPED_TRACE(name);
    LbFile page = ParseLb(ReadAll(dir + "PAGES/" + name + ".LB"), false);
    ASSERT_EQ(page.pages.size(), 1u);
    ASSERT_EQ(page.lines[0], std::string("*") + name) << "a page file begins with its page line";
    EXPECT_EQ(page.items.size(), 20u);
    size_t section = 0;
    while (section < lib.pages.size() && lib.pages[section] != name) ++section;
    // A name not found leaves `section` at 13, so this also keeps the index into lib.items within
    // P1 to P10.
    ASSERT_TRUE(section >= 1 && section <= 10);
    // The labels stay those of the section it replaces, so they stay unique.
    for (size_t k = 0; k < page.items.size(); ++k)
      EXPECT_EQ(page.items[k].label, lib.items[(section - 1) * 20 + k].label);
  }
}

TEST(ExampleLibrary, GeneratorWritesTheCommittedFiles) {
  std::string src = QK_SOURCE_DIR;
  const TempDir temp("qkexample");
  const std::string dir = temp.path();
  // The script runs on a copy in the temporary folder, so the committed files stay untouched for
  // the comparison. The && chain makes any failed step show in the exit status.
  std::string cmd = "mkdir '" + dir + "/en' && cp '" + src + "/examples/make_menu.sh' '" + dir + "/' && cp '" + src +
                    "/examples/en/titles.tsv' '" + dir + "/en/' && '" + dir + "/make_menu.sh'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  // The Japanese library and its English twin, with their page files.
  for (const char* name : {"MENU.LB", "PAGES/NET.LB", "PAGES/MEMO.LB", "en/MENU.LB", "en/PAGES/NET.LB",
                           "en/PAGES/MEMO.LB"})
    EXPECT_EQ(ReadAll(dir + "/" + name), ReadAll(src + "/examples/" + name))
        << "examples/" << name << " is out of date: run examples/make_menu.sh";
}

}  // namespace
}  // namespace qk::test

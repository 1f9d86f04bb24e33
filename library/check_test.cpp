// The library check over the bundled libraries (nothing to report), over
// every file of the malformed-library corpus (its fault at its line) and
// over small libraries that each break one rule.
#include "library/check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "batch/batch.h"
#include "platform/sjis.h"
#include "tests/corpus/corpus.h"
#include "tests/support/temp_dir.h"

namespace qk {
namespace {

// Runs the check and flattens its findings to one "line: text" row each, in the order CheckLibrary
// returns them. An empty string means nothing was found, so a test can compare the whole output or
// search for a part of it. The trailing LF of each row matters: the corpus test uses it to tell
// where a finding stops.
std::string Findings(const std::string& bytes, bool pageFile = false, const char* const* drives = nullptr) {
  CheckInput in{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "A:\\MENU.LB", "A:\\TMP\\", drives,
                "MENU.LB", pageFile};
  std::string out;
  for (const CheckFinding& f : CheckLibrary(in)) out += std::to_string(f.line) + ": " + f.text + "\n";
  return out;
}

// A file that cannot be opened gives an empty string, not an error. For the main library that
// still fails the test, since an empty library is reported as having no end mark (the "empty"
// corpus case).
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// UTF-8 lines joined by CR LF, Shift-JIS, with the end mark.
std::string Library(const std::string& utf8) {
  // getline drops the LF and the loop puts CR LF in its place, so a last line without an LF gets a
  // line end too. "a\nb" and "a\nb\n" both become a, CR LF, b, CR LF, end mark.
  std::string out;
  std::istringstream in(utf8);
  for (std::string line; std::getline(in, line);) {
    // Holds one converted line, so a test line has to fit in 1024 Shift-JIS bytes; the count
    // Utf8ToSjis returns is what gets appended.
    uint8_t buf[1024];
    out.append(reinterpret_cast<char*>(buf), Utf8ToSjis(line.data(), line.size(), buf, sizeof buf));
    out += "\r\n";
  }
  return out + "\x1a";
}

TEST(Check, BundledLibrariesReportNothing) {
  EXPECT_EQ(Findings(ReadFile(QK_SOURCE_DIR "/examples/MENU.LB")), "");
  EXPECT_EQ(Findings(ReadFile(QK_SOURCE_DIR "/examples/PAGES/NET.LB"), true), "");
  EXPECT_EQ(Findings(ReadFile(QK_SOURCE_DIR "/examples/PAGES/MEMO.LB"), true), "");
  // 32768 bytes is the room offered to StarterLibrary; the length it returns then trims the
  // string, so no zero padding reaches the check as file content.
  std::string starter(32768, '\0');
  starter.resize(StarterLibrary(reinterpret_cast<uint8_t*>(starter.data()), starter.size()));
  // A zero length stops the test here, before the check would run over an empty library.
  ASSERT_GT(starter.size(), 0u);
  EXPECT_EQ(Findings(starter), "");
}

// Each corpus file's fault: the line it is reported at and a word of it.
TEST(Check, CorpusFaultsAtTheirLines) {
  const std::map<std::string, std::pair<int, std::string>> want = {
      {"no_end_mark", {91, "no end mark"}},
      {"no_record", {1, "not a resume record"}},
      {"record_only", {0, ""}},
      {"only_end_mark", {1, "not a resume record"}},
      {"empty", {1, "no end mark"}},
      {"one_byte", {1, "no line end"}},
      {"cr_without_lf", {1, "reads the first 128"}},
      {"lf_without_cr", {1, "LF without CR"}},
      {"lf_cr", {2, "CR inside the line"}},
      {"size_57343", {500, "item 249"}},
      {"size_57344", {500, "item 249"}},
      {"size_57345", {956, "loads at most 57344"}},
      {"size_60000", {960, "cut (21 item lines)"}},
      {"size_60000_no_mark", {1004, "no end mark"}},
      {"size_56594", {1, "no room left"}},
      {"long_no_items_no_mark", {542, "nothing from here on is read"}},
      {"all_slashes", {1, "has 127 characters: the run looks items up by at most twelve"}},
      {"all_lf", {57345, "nothing from here on"}},
      {"all_nul", {1, "no end mark"}},
      {"lead_at_title_end", {13, "byte 81h"}},
      {"lead_at_label_end", {15, "byte 81h at column 5"}},
      {"lead_before_end_mark", {91, "no line end"}},
      {"lead_at_file_end", {91, "byte 9Fh"}},
      {"lead_at_image_end", {959, "byte 81h"}},
      {"lead_as_last_image_byte", {956, "cut (1 item lines)"}},
      {"lead_in_page_name", {8, "has 8 bytes"}},
      {"lead_sixth_page_byte", {8, "the program takes \"TOOLSX \""}},
      {"path_labels", {18, "\"CON\" cannot name the run batch (it names a DOS device)"}},
      {"pages_300", {28, "after the thirteenth"}},
      {"settings_without_fields", {4, "#00 has no attribute field"}},
      {"title_column_99", {5, "above 79"}},
      {"title_column_nondigit", {5, "\"~~\" is not two digits"}},
      {"title_every_byte", {20, "byte 80h"}},
      {"title_line_bytes", {6, "after the end mark"}},
      {"record_40", {1, "\"1020ZZZZZZZZ\" does not read as one"}},
      {"record_41", {1, "does not read as one"}},
      {"record_42", {1, "not a resume record"}},
      {"line_300", {18, "has 305 bytes"}},
      {"line_127", {18, "has 127 bytes"}},
      {"title_long_sjis", {21, "has 149 bytes"}},
      {"items_300", {506, "item 249 and the 51 after it"}},
      {"end_mark_middle", {29, "1093 bytes after the end mark"}},
      {"label_only", {11, "starts a new item"}},
      {"percent_tail", {26, "the \"%\" at column 10"}},
  };
  for (const corpus::Case& c : corpus::Cases()) {
    // Runs before the table lookup, so the check also goes over corpus files without an entry; for
    // those, getting through without a crash is the whole test.
    const std::string found = Findings(c.bytes);
    auto it = want.find(c.name);
    if (it == want.end()) continue;
    // With no line to look for, the output just has to lack the text ": line"; other findings do
    // not fail the case.
    if (it->second.first == 0) {
      EXPECT_EQ(found.find(": line"), std::string::npos) << c.name;
      continue;
    }
    const std::string line = std::to_string(it->second.first) + ": ";
    bool seen = false;
    // A line can have several findings, so the search goes on after a hit that lacks the wanted
    // text. Stepping by one character is enough, as the next find skips ahead to the next match.
    for (size_t at = 0; (at = found.find(line, at)) != std::string::npos; ++at) {
      // The number must open a row: looking for "1: " also hits the tail of "91: ", where the
      // character before it is '9' and not LF. The wanted text must then come before the row's LF,
      // or it belongs to a later finding.
      if ((at == 0 || found[at - 1] == '\n') && found.find(it->second.second, at) < found.find('\n', at)) seen = true;
    }
    EXPECT_TRUE(seen) << c.name << ": want line " << line << it->second.second << "\n" << found;
  }
}

// A library saved with LF line ends: line 1 is still its record, and one
// finding tells of the line ends and how to mend them.
TEST(Check, LfLibraryGetsOneLineEndFinding) {
  std::string lf = Library("010100000000\n*SETUP\n*TOOLS\n/001    一覧\nls -la\n");
  // Shift-JIS trail bytes start at 40h, so erasing each 0Dh removes line ends and never half a
  // character. The record, two page lines, the item and its body line remain: the 5 lines the
  // message counts.
  for (size_t at; (at = lf.find('\r')) != std::string::npos;) lf.erase(at, 1);
  // Comparing the whole output proves there is a single finding; one row for each of the five
  // lines would fail here.
  EXPECT_EQ(Findings(lf),
            "1: the line ends in LF without CR (5 lines do): a library's lines end in CR LF (until then the menu "
            "keeps no place in the record on line 1 and opens on page 1); qk edit writes the file back with CR LF\n");
  // A record that does end in CR LF, and a later line that does not.
  EXPECT_EQ(Findings("010100000000\r\n*SETUP\r\n*TOOLS\n/001    x\r\n\x1a"),
            "3: the line ends in LF without CR (1 lines do): a library's lines end in CR LF; qk edit writes the file "
            "back with CR LF\n");
}

TEST(Check, Utf8LibraryGetsTheEncodingLine) {
  // As an editor writes it by mistake: UTF-8 with CR LF and the end mark.
  const std::string lib = "010100000000\r\n*SETUP\r\n*TOOLS\r\n/001    データを見る\r\ncat A:\\データ.TXT\r\n\x1a";
  // The bytes go in directly, because Library() would turn them into Shift-JIS and remove the
  // fault under test.
  const std::string found = Findings(lib);
  EXPECT_EQ(found.substr(0, found.find('\n')),
            "4: the file is UTF-8, not Shift-JIS: the menu shows its text garbled and its file names do not match; "
            "convert it with: tr -d '\\032' < 'MENU.LB' | sed 's/\\r*$/\\r/' | iconv -f UTF-8 -t CP932 > "
            "'MENU.LB.sjis' && printf '\\032' >> 'MENU.LB.sjis' && mv 'MENU.LB.sjis' 'MENU.LB'")
      << found;
  // The encoding finding has to replace the complaints about single bytes, which would otherwise
  // bury it.
  EXPECT_EQ(found.find("no Shift-JIS character"), std::string::npos) << found;
}

// One rule each: the finding at its line.
TEST(Check, RulesOfItemsAndBodies) {
  const std::string head = "010100000000\n#53 06\n*SETUP\n*TOOLS\n";
  struct Case {
    // The label field is seven bytes after the "/", which is why "001" is followed by four blanks.
    // In "/1 a longer title" those seven are "1 a lon", so the title loses "a lon"; in "/LONGLABEL
    // title" they are "LONGLAB", leaving "EL" to start the title.
    const char* lines;  // after the head (line 5 on)
    const char* want;
  } cases[] = {
      {"/001    one\n/ABC    two\n/abc    three\n", "7: the label \"abc\" is the label of line 6 too"},
      {"/1 a longer title\n", "5: the menu skips seven bytes after the \"/\" and its spaces, so the title loses "
                              "\"a lon\""},
      {"/LONGLABEL title\n", "5: the label \"LONGLABEL\" is longer than the seven-byte label field: the menu shows "
                             "\"LON\" as the label and \"EL\" as the start"},
      {"/001    list\nls\n/usr/bin/true\n", "7: the line begins with \"/\", so it starts a new item"},
      {"/001    list\nls\n#52 40\n", "7: the line begins with \"#\": besides running as a command of the item "
                                   "above it is applied as setting #52"},
      {"/001    list\nls\n*.bak\n", "7: the line begins with \"*\", so it is a page line"},
      {"/001    clock\ndate +%H:%M\n", "6: \"%H:%\" at column 7 is read as a variable named \"H:\""},
      {"/001    copy\ncp %3 x\n", "5: the prompt asks for %1～%3, but the body never uses %1, %2"},
      {"/001    odd\nECHO %%%1\n", "6: the body uses %1, but the menu's parameter scan does not see it"},
      {"/001    pct\nECHO %A%1\n", "5: the prompt asks for %1, but the body never uses %1"},
      {"/CON    device\n", "5: the label \"CON\" cannot name the run batch (it names a DOS device)"},
      {"/ABCDEFGHIJKLM title\n", "5: the label \"ABCDEFGHIJKLM\" has 13 characters"},
      {"#00 9ur_ G07\n", "5: #00: the colour digit '9' is not 0 to 7"},
      {"#00 9ur_ G07\n", "5: #00: 'u' in the underline place leaves underline off"},
      {"#00 7___ G07\n", "5: #00: the colour field \"G07\" holds 'G'"},
      {"#00 7___ 707\n", "5: #00 has 1 of its 2 colour fields"},
      {"#5 7___\n", "5: a setting number has two digits"},
      {"#12 7___\n", "5: #12 is no setting"},
      {"#53\n", "5: #53 has no value"},
      {"#53 01\n", "2: #53 is set again at line 5"},
      {"*TOOLSANDMORE\n", "5: the page name \"TOOLSANDMORE\" has 12 bytes: the program takes \"TOOLSAN\""},
  };
  for (const Case& c : cases) {
    const std::string found = Findings(Library(head + c.lines));
    // A substring test, so further findings are allowed. That lets the same lines stand in the
    // table several times, as "#00 9ur_ G07" does, once for each message they must give.
    EXPECT_NE(found.find(c.want), std::string::npos) << c.lines << "\n" << found;
  }
  // The idle item (index 247) that asks for parameters, with a time-out set.
  std::string idle = head;
  // Appended, not "/" + std::to_string(...): GCC 12 at -O2 warns falsely
  // there (-Wrestrict in char_traits.h, GCC bug 105651).
  for (int i = 0; i < 247; ++i) idle.append("/").append(std::to_string(1000 + i).substr(1)).append("    item\n");
  // The loop wrote 247 items labelled 000 to 246, so this is the 248th. Its %1 is what makes it
  // ask for parameters.
  idle += "/248    idle\nsleep %1\n";
  EXPECT_NE(Findings(Library(idle)).find("the idle time-out item asks for parameters"), std::string::npos);
}

TEST(Check, SectionsAndPageFiles) {
  std::string lib = "010100000000\n*SETUP\n*ONE\n";
  // Appended (the GCC 12 false -Wrestrict, see above).
  for (int i = 1; i <= 19; ++i) lib.append("/").append(std::to_string(100 + i).substr(1)).append("x   item\n");
  lib += "*MY NET\n";
  for (int i = 20; i <= 45; ++i) lib.append("/").append(std::to_string(100 + i).substr(1)).append("x   item\n");
  const std::string bytes = Library(lib);
  // A folder with the page file under the name as written.
  const test::TempDir temp("qkcheck");
  const std::string dir = temp.path();
  std::ofstream(dir + "/MY NET.LB") << "*MY NET\r\n\x1a";
  // Indexed by drive letter, with A at 0 and null for drives without a folder. The entry points
  // into dir, so dir must stay unchanged until the check has run.
  const char* drives[26] = {};
  drives[0] = dir.c_str();
  const std::string found = Findings(bytes, false, drives);
  // Pages take 20 items in file order whatever the page lines say, so 19 items in P1 pull the
  // first item of P2 onto page 1.
  EXPECT_NE(found.find("3: section P1 (ONE) holds 19 items, not 20: page 1 shows P1 and P2, and every later page "
                       "is shifted"), std::string::npos) << found;
  EXPECT_NE(found.find("23: section P2 (MY NET) holds 26 items, not 20: page 2 shows 20 of them"), std::string::npos)
      << found;
  // The blank drops out of the name the keys open, so "MY NET" leads to MYNET.LB. The file written
  // above has the blank in its name, which is what brings out the second half of the message.
  EXPECT_NE(found.find("23: the page keys of P2 (/ and SHIFT+/ on its page) open MYNET.LB, which does not exist; "
                       "\"MY NET.LB\" is not the page file"), std::string::npos) << found;
  // 19 and 26 make 45 items, so the last five fall on page 3, while the page lines are SETUP, ONE
  // and MY NET and give no P3.
  EXPECT_NE(found.find("the library has 3 page lines: the sections of pages that show items (P3)"), std::string::npos)
      << found;
  // The file goes first, as rmdir removes a folder only when it is empty.
  std::remove((dir + "/MY NET.LB").c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace qk

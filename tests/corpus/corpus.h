// Malformed and extreme library files, built on demand so that every byte
// of each one is known: the reliability tests drive the menu over each, and
// the fuzzers take them as seeds (tools/fuzz.sh writes them out).
#pragma once
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace qk::corpus {

struct Case {
  std::string name;   // also the seed file's name
  std::string bytes;  // the library file
};

// Test logs name a case instead of dumping its bytes.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline constexpr char kCrLf[] = "\r\n";

// A well-formed library of two pages with settings and page lines; every
// other case is a change of it. ASCII only, so no converter is needed.
inline std::string Base(int items = 40) {
  std::string s = "010300000000\r\n";
  s += "#00 5_R_ 707 C0C\r\n#04 5___ 888 BBB\r\n#06 6UR_ 0F0\r\n#52 10\r\n#54 01\r\n";
  s += "*SETUP\r\n*TOOLS\r\n";
  char line[64];
  for (int i = 0; i < items; ++i) {
    if (i == 20) s += "*MORE\r\n";
    std::snprintf(line, sizeof line, "/%03d    Item number %d\r\n", i + 1, i + 1);
    s += line;
    std::snprintf(line, sizeof line, "ECHO %d %%1\r\n", i + 1);
    s += line;
  }
  s += "*P3\r\n\x1a";
  return s;
}

inline std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// A library of exactly n bytes. With markLast the end mark is its last byte;
// otherwise there is none. Items carry long bodies so that many lie beyond
// the image of a long file.
inline std::string Sized(size_t n, bool markLast) {
  std::string s = "010100000000\r\n*SETUP\r\n*TOOLS\r\n";
  char line[160];
  size_t want = markLast ? n - 1 : n;
  int i = 0;
  for (;;) {
    std::snprintf(line, sizeof line, "/%03d    Sized item %d\r\nREM %090d\r\n", i % 1000, i, i);
    if (s.size() + std::string(line).size() + 120 > want) break;
    s += line;
    ++i;
  }
  while (want - s.size() > 110) s += "REM " + std::string(100, 'x') + kCrLf;
  size_t rest = want - s.size();  // 6..110 bytes: one last line
  s += "REM " + std::string(rest - 6, 'y') + kCrLf;
  if (markLast) s += '\x1a';
  return s;
}

inline std::vector<Case> Cases() {
  std::vector<Case> c;
  const std::string base = Base();
  c.push_back({"base", base});
  c.push_back({"no_end_mark", base.substr(0, base.size() - 1)});
  c.push_back({"no_record", base.substr(base.find("\r\n") + 2)});
  c.push_back({"record_only", "010100000000\r\n\x1a"});
  c.push_back({"only_end_mark", "\x1a"});
  c.push_back({"empty", ""});
  c.push_back({"one_byte", "/"});
  c.push_back({"cr_without_lf", Replace(base, "\r\n", "\r")});
  c.push_back({"lf_without_cr", Replace(base, "\r\n", "\n")});
  c.push_back({"lf_cr", Replace(base, "\r\n", "\n\r")});
  c.push_back({"size_57343", Sized(57343, true)});
  c.push_back({"size_57344", Sized(57344, true)});
  c.push_back({"size_57345", Sized(57345, true)});
  c.push_back({"size_60000", Sized(60000, true)});
  c.push_back({"size_60000_no_mark", Sized(60000, false)});
  c.push_back({"size_56594", Sized(56594, true)});
  // A long file with neither an end mark nor an item line in its image.
  {
    std::string s = "010100000000\r\n";
    while (s.size() < 60000) s += "REM " + std::string(100, 'z') + kCrLf;
    c.push_back({"long_no_items_no_mark", s});
  }
  // Nothing but bytes of one value, the size of the image and beyond.
  c.push_back({"all_slashes", std::string(57344, '/')});
  c.push_back({"all_lf", std::string(60000, '\n')});
  c.push_back({"all_nul", std::string(4096, '\0')});
  // Two-byte lead bytes where a character cannot be finished.
  c.push_back({"lead_at_title_end", Replace(base, "Item number 3\r\n", "Item number 3\x81\r\n")});
  c.push_back({"lead_at_label_end", Replace(base, "/004    ", "/004\x81   ")});
  c.push_back({"lead_before_end_mark", base.substr(0, base.size() - 1) + "\x81\x1a"});
  c.push_back({"lead_at_file_end", base.substr(0, base.size() - 1) + "/X   \x9f"});
  {
    std::string s = Sized(57344, true);
    s[57342] = '\x81';  // the image's last data byte before its end mark
    c.push_back({"lead_at_image_end", s});
    std::string t = Sized(57344, false);
    t[57343] = '\xe0';  // the very last byte of the image
    c.push_back({"lead_as_last_image_byte", t});
  }
  c.push_back({"lead_in_page_name", Replace(base, "*TOOLS", "*TOOLS\x81\x40\x82")});
  c.push_back({"lead_sixth_page_byte", Replace(base, "*TOOLS", "*TOOLSX\x88\x9f")});
  // Labels that are paths, devices or the program's own files.
  {
    std::string s = Base(0).substr(0, Base(0).size() - 1);
    for (const char* l : {"\\X", "A\\B", "A/B", "C:X", "CON", "..\\X", "..", "NUL", "AUX.BAT", "QK$.BAT",
                          "QK.BAT", "MENU.LB", "\\", ":", "A:\\EVIL", "PRN", "COM1", "TMP", "TMP\\QK.BAT",
                          "LONGLABELNAME13"}) {
      s += std::string("/") + l + "     path label\r\nECHO " + l + kCrLf;
    }
    s += '\x1a';
    c.push_back({"path_labels", s});
  }
  // More page lines than sections.
  {
    std::string s = "010100000000\r\n";
    for (int i = 0; i < 300; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "*PG%04d\r\n/%03d    after page line\r\n", i, i % 1000);
      s += line;
    }
    s += '\x1a';
    c.push_back({"pages_300", s});
  }
  // Setting lines that stop before their fields.
  {
    std::string s = "010100000000\r\n";
    for (const char* l : {"#", "#0", "#00", "#00 ", "#00 5", "#00 5_R", "#00 5_R_", "#00 5_R_ 7", "#00 5_R_ 70",
                          "#01\t", "#04 5___ 888", "#06 6UR_", "#06 6UR_ 0F", "#08 7___ AAA E", "#50", "#50 ",
                          "#50 1", "#51", "#52", "#52 9", "#52 99", "#53", "#53 9", "#54", "#55", "#56", "#57 01",
                          "#99 99", "#11", "#1", "#\x81\x40"}) {
      s += std::string(l) + kCrLf;
    }
    s += "*SETUP\r\n*TOOLS\r\n/001    settings\r\nECHO 1\r\n\x1a";
    c.push_back({"settings_without_fields", s});
  }
  // Layout values at and beyond their ranges.
  c.push_back({"title_column_79", Replace(base, "#52 10", "#52 79")});
  c.push_back({"title_column_99", Replace(base, "#52 10", "#52 99")});
  c.push_back({"title_column_00", Replace(base, "#52 10", "#52 00")});
  c.push_back({"title_column_nondigit", Replace(base, "#52 10", "#52 ~~")});
  // Every byte value in titles (line ends and the end mark apart), then
  // each of those too.
  {
    std::string s = "010100000000\r\n*SETUP\r\n*TOOLS\r\n";
    for (int b = 0; b < 256; b += 16) {
      std::string t;
      for (int k = b; k < b + 16; ++k)
        if (k != '\r' && k != '\n' && k != 0x1a) t += static_cast<char>(k);
      char label[16];
      std::snprintf(label, sizeof label, "/%03d    ", b / 16 + 1);
      s += label + t + kCrLf + "ECHO " + t + kCrLf;
    }
    s += "/020    tail\r\n\x1a";
    c.push_back({"title_every_byte", s});
    std::string u = "010100000000\r\n*SETUP\r\n*TOOLS\r\n/001    cr\rin title\r\n/002    nul";
    u += '\0';
    u += "in title\r\n";
    u.append("/003    end mark \x1a in title\r\n/004    after\r\n\x1a");
    c.push_back({"title_line_bytes", u});
  }
  // Odd records.
  for (const char* r : {"000000000000", "110000000000", "0300FFFFFFFF", "1020ZZZZZZZZ", "~~~~~~~~~~~~",
                        "01", "0121\x81\x40\x81\x40\x81\x40\x81\x40", "1099000000000000"}) {
    std::string s = base;
    s.replace(0, 12, r);
    c.push_back({std::string("record_") + std::to_string(c.size()), s});
  }
  // Long lines, item limits and the end mark inside the file.
  c.push_back({"line_300", Replace(base, "ECHO 5 %1", "ECHO " + std::string(300, 'L'))});
  c.push_back({"line_127", Replace(base, "ECHO 5 %1", "ECHO " + std::string(122, 'L'))});
  c.push_back({"title_long_sjis", Replace(base, "Item number 7", std::string(140, '\x88') + "\x9f")});
  c.push_back({"items_300", Base(300)});
  c.push_back({"end_mark_middle", Replace(base, "/011", "\x1a/011")});
  c.push_back({"tabs_and_wide_spaces", Replace(base, "    Item", "\t\x81\x40 \tItem")});
  c.push_back({"label_only", Replace(base, "/002    Item number 2", "/")});
  c.push_back({"percent_tail", Replace(base, "ECHO 9 %1", "ECHO %9%%%")});
  // Bodies longer than a screen, with lines that wrap on the console.
  {
    std::string body1, body2;
    for (int i = 0; i < 60; ++i) body1 += "ECHO line " + std::to_string(i) + kCrLf;
    for (int i = 0; i < 45; ++i) body2 += "ECHO " + std::string(120, static_cast<char>('a' + i % 26)) + kCrLf;
    std::string s = Replace(base, "ECHO 1 %1\r\n", body1);
    c.push_back({"long_bodies", Replace(s, "ECHO 2 %1\r\n", body2)});
  }
  return c;
}

}  // namespace qk::corpus

/*
 * Checks how a page line becomes a seven-byte section name, how that name and the library's
 * directory become a page-file path, and how a library path yields its backup name. The page-line
 * tests load a small library text and look at the sections it leaves. The path tests skip loading:
 * they set the library path and its length by hand, call DerivePageDirectory, and only then
 * PageFileName, which joins the stored directory to the section's name. Calls that end the program
 * go through RunToEnd, so the message can be checked.
 */
#include "library/page_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/messages.h"
#include "library/rewrite.h"
#include "tests/support/program_fixture.h"

namespace qk {
namespace {

using test::LibText;
using test::Load;
using test::NewProgram;

// The name field is seven bytes padded with blanks and has no NUL, so the length is given and the
// padding takes part in every comparison.
std::string Name(const Program& p, int k) {
  return std::string(reinterpret_cast<const char*>(p.pages.section[k].name), 7);
}

TEST(PageLines, Names) {
  struct Case {
    std::string line;
    std::string name;
  };
  // Six bytes are copied as they come; the seventh is taken only from 0x20-0x7F or 0xA0-0xDF. So
  // 0x83 and a tab in that place leave a blank, while 0x41 is kept even as the second half of a
  // pair.
  const Case cases[] = {
      {"*ABC", "ABC    "},
      {"*", "       "},
      {"*TOOLS12", "TOOLS12"},
      {"*TOOLS123456", "TOOLS12"},
      {"*\x83\x41\x83\x42\x83\x43\x83\x44", "\x83\x41\x83\x42\x83\x43 "},  // a lead byte in place 7
      {"*ABCDE\x82\x9F", "ABCDE\x82 "},                                   // a two-byte character in places 6 and 7
      {"*ABCDE\x83\x41", "ABCDE\x83\x41"},                                // its second byte in the single-byte range
      {"*ABCDEF\xB1", "ABCDEF\xB1"},                                      // half-width katakana is one byte
      {"*ABCDEF\t", "ABCDEF "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto p = NewProgram();
    Load(*p, LibText({"010100000000", c.line, "/001    A"}));
    ASSERT_EQ(p->pages.lineCount, 1);
    EXPECT_TRUE(p->pages.section[0].present);
    // The first line is 12 digits and CR LF, so the page line starts at byte 14.
    EXPECT_EQ(p->pages.section[0].pos, 14);
    EXPECT_EQ(Name(*p, 0), c.name);
  }
}

TEST(PageLines, AnLfOnlyLineEndEndsTheName) {
  auto p = NewProgram();
  Load(*p, std::string("010100000000\r\n*AB\nCD\r\n\x1A"));
  EXPECT_EQ(Name(*p, 0), "AB     ");
}

TEST(PageLines, OnlyThirteenCount) {
  auto p = NewProgram();
  std::string s = "010100000000\r\n";
  // Fourteen page lines meet thirteen sections: the last one, P13, is dropped without an error,
  // but the item line under it still counts.
  for (int i = 0; i < 14; ++i) s += "*P" + std::to_string(i) + "\r\n/" + std::to_string(i) + "      T\r\n";
  Load(*p, s + "\x1A");
  EXPECT_EQ(p->pages.lineCount, 13);
  EXPECT_EQ(Name(*p, 12), "P12    ");
  EXPECT_EQ(test::ItemCount(*p), 14);
  // PageLoad takes the next section as the end of the replaced one only when its position is
  // greater, so positions must rise strictly.
  for (int k = 1; k < 13; ++k) EXPECT_GT(p->pages.section[k].pos, p->pages.section[k - 1].pos);
}

TEST(PageFiles, FileNamesAndPaths) {
  struct Case {
    std::string name;
    const char* file;
  };
  // Blanks, tabs and the pair 0x81 0x40 are dropped wherever they stand; a 0x81 followed by
  // anything else stays. The literals are split because a hex escape would otherwise take in the A
  // or B after it. An all-blank name still succeeds, as ".LB".
  const Case cases[] = {
      {"TOOLS  ", "TOOLS.LB"},  {"ABC DEF", "ABCDEF.LB"}, {"A\tB    ", "AB.LB"},
      {"\x81\x40" "AB\x81\x40" "C", "ABC.LB"},            {"       ", ".LB"},
      {"\x83\x41\x83\x42   ", "\x83\x41\x83\x42.LB"},     {"ABCDE\x81" " ", "ABCDE\x81.LB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = NewProgram();
    std::strcpy(p->paths.libPath, "A:\\WORK\\MENU.LB");
    // DerivePageDirectory goes by this length and does not look for the NUL.
    p->paths.libPathLen = 15;
    DerivePageDirectory(*p);
    std::memcpy(p->pages.section[3].name, c.name.data(), 7);
    ASSERT_TRUE(PageFileName(*p, 3));
    EXPECT_STREQ(p->pages.fileName, c.file);
    EXPECT_EQ(std::string(p->pages.filePath), std::string("A:\\WORK\\") + c.file);
  }
}

TEST(PageFiles, APathTooLongIsNoPageFile) {
  auto p = NewProgram();
  const std::string lib = "A:\\" + std::string(26, 'D') + "\\MENU.LB";  // 37 characters
  std::strcpy(p->paths.libPath, lib.c_str());
  p->paths.libPathLen = static_cast<int>(lib.size());
  DerivePageDirectory(*p);
  EXPECT_EQ(p->pages.dirLen, 30);
  std::memcpy(p->pages.section[1].name, "ABCDEF ", 7);
  EXPECT_TRUE(PageFileName(*p, 1));  // 30 + 9 = 39
  // One more letter makes 30 + 10 = 40, which leaves no place for the NUL in the 40-byte buffer.
  // The path was emptied at the start of the call, so the one formed just before does not linger.
  std::memcpy(p->pages.section[1].name, "ABCDEFG", 7);
  EXPECT_FALSE(PageFileName(*p, 1));
  EXPECT_STREQ(p->pages.filePath, "");
}

TEST(PageFiles, Directory) {
  struct Case {
    const char* lib;
    const char* dir;  // nullptr: the start ends with "ERROR !!"
  };
  const Case cases[] = {
      {"A:\\MENU.LB", "A:\\"},
      {"A:\\DIR\\SUB\\MENU.LB", "A:\\DIR\\SUB\\"},
      {"MENU.LB", nullptr},
      {"\\MENU.LB", nullptr},  // the first place does not count
      {"A:MENU.LB", nullptr},
      {"A:\\DIR\\\x95\x5C.LB", "A:\\DIR\\"},          // 0x5C as a second byte is no separator
      {"A:\\\x95\x5C\\MENU.LB", "A:\\\x95\x5C\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lib);
    auto p = NewProgram();
    std::strcpy(p->paths.libPath, c.lib);
    p->paths.libPathLen = static_cast<int>(std::strlen(c.lib));
    if (!c.dir) {
      const test::InProcessEnd r = test::RunToEnd(*p, [&] { DerivePageDirectory(*p); });
      EXPECT_NE(r.code, -2);
      EXPECT_TRUE(r.Shows("ERROR !!")) << r.message;
      continue;
    }
    DerivePageDirectory(*p);
    EXPECT_STREQ(p->pages.dir, c.dir);
    EXPECT_EQ(p->pages.dirLen, static_cast<int>(std::strlen(c.dir)));
  }
}

TEST(PageFiles, SectionOfPage) {
  // Pages count from 0 and sections P1 to P10 follow them one higher; pages past the tenth stay at
  // 10.
  const int expect[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10};
  for (int page = 0; page < 12; ++page) EXPECT_EQ(SectionOfPage(page), expect[page]) << page;
}

TEST(PageFiles, RoomLeft) {
  auto p = NewProgram();
  p->lib.fileSize = 56593;
  EXPECT_TRUE(CheckRoom(*p));
  p->lib.fileSize = 56594;
  EXPECT_FALSE(CheckRoom(*p));
  // The room check comes before the name is formed or a file opened, so no page file has to exist
  // here.
  const test::InProcessEnd r = test::RunToEnd(*p, [&] { PageLoad(*p, 1); });
  EXPECT_TRUE(r.Shows(test::Text(kJapaneseTexts.noRoom))) << r.message;
}

TEST(Rewrite, BackupNames) {
  struct Case {
    std::string lib;
    const char* backup;  // nullptr: no backup name
  };
  // The first dot of the file name starts the extension. What precedes it needs five more bytes
  // for ".BAK" and the NUL: 3 + 32 + 5 = 40 just fits, 3 + 33 + 5 = 41 does not, even where the
  // library path itself would.
  const Case cases[] = {
      {"A:\\MENU.LB", "A:\\MENU.BAK"},
      {"A:\\MENU", "A:\\MENU.BAK"},
      {"A:\\MENU.X.LB", "A:\\MENU.BAK"},
      {"A:\\D.X\\MENU.LB", "A:\\D.X\\MENU.BAK"},  // a dot in a folder is no extension
      {"A:\\D.X\\MENU", "A:\\D.X\\MENU.BAK"},
      {"A:MENU.LB", "A:MENU.BAK"},
      {"A:\\\x95\x5C.X\\M", "A:\\\x95\x5C.X\\M.BAK"},
      {"A:\\MENU.BAK", nullptr},                  // the library itself
      {"A:\\" + std::string(32, 'M') + ".LB", "A:\\MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM.BAK"},
      {"A:\\" + std::string(33, 'M') + ".L", nullptr},
      {"A:\\" + std::string(33, 'M'), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lib);
    char out[kPathBuf];
    const bool ok = BackupName(c.lib.c_str(), out);
    EXPECT_EQ(ok, c.backup != nullptr);
    // A path refused for its length leaves the buffer unwritten, so it is read only after success.
    if (ok && c.backup) {
      EXPECT_STREQ(out, c.backup);
    }
  }
}

}  // namespace
}  // namespace qk

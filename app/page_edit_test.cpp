// The page edit: the editor item run on a section's page file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/main_loop.h"
#include "core/messages.h"
#include "library/page_files.h"
#include "tests/support/file_fixture.h"

namespace qk {
namespace {

using test::LibText;
using test::Load;

// Over drive A on a fresh folder, with the batch folder there, so the
// editor item's run batch lands in the test's own folder.
class PageEdit : public test::FileTest {
 protected:
  void SetUp() override { Reset({"QKTMP=A:\\"}); }
};

// A library whose 201st item line is the editor item (empty: no editor).
std::string WithEditorItem(bool editor) {
  std::string s = LibText({"010100000000", "*SETUP", "*TOOLS"}, false);
  for (int i = 1; i <= 200; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "/%03d    A\r\n", i);
    s += line;
  }
  if (editor) s += "/EDIT    E\r\nvi %QKLIB% +0\r\n";
  return s + '\x1A';
}

TEST_F(PageEdit, PageEditSetsTheFlagsAndName) {
  std::strcpy(p->paths.libPath, "A:\\MENU.LB");
  p->paths.libPathLen = 10;
  Load(*p, WithEditorItem(true));
  DerivePageDirectory(*p);
  test::RunToEnd(*p, [&] { EditPage(*p, 1); });  // the editor item's run follows
  EXPECT_TRUE(p->pages.pageEdit);
  EXPECT_TRUE(p->disp.editorMode);
  EXPECT_TRUE(p->disp.pageFileMode);
  EXPECT_STREQ(p->pages.fileName, "TOOLS.LB");
  EXPECT_STREQ(p->pages.filePath, "A:\\TOOLS.LB");
}

TEST_F(PageEdit, APageFileNameThatDoesNotFitEndsThePageEdit) {
  const std::string lib = "A:\\" + std::string(26, 'D') + "\\MENU.LB";  // 37 characters
  std::strcpy(p->paths.libPath, lib.c_str());
  p->paths.libPathLen = static_cast<int>(lib.size());
  DerivePageDirectory(*p);
  Load(*p, WithEditorItem(true));
  std::memcpy(p->pages.section[1].name, "ABCDEFG", 7);
  const test::InProcessEnd r = test::RunToEnd(*p, [&] { EditPage(*p, 1); });
  EXPECT_TRUE(r.Shows(test::Text(kJapaneseTexts.noPageFile))) << r.message;
  EXPECT_FALSE(p->disp.editorMode);
}

// Without an editor item a page-edit key has nothing to run: the bell, and
// nothing else changes (no flags left set for the next run).
TEST_F(PageEdit, APageEditWithoutAnEditorItemOnlyRingsTheBell) {
  std::strcpy(p->paths.libPath, "A:\\MENU.LB");
  p->paths.libPathLen = 10;
  Load(*p, WithEditorItem(false));
  DerivePageDirectory(*p);
  const uint32_t bells = p->m.con.bells, text = p->m.text.generation;
  const test::InProcessEnd r = test::RunToEnd(*p, [&] { EditPage(*p, 1); });
  EXPECT_EQ(r.code, -2) << "the pass goes on";
  EXPECT_EQ(p->m.con.bells, bells + 1);
  EXPECT_EQ(p->m.text.generation, text);
  EXPECT_FALSE(p->pages.pageEdit);
  EXPECT_FALSE(p->disp.editorMode);
  EXPECT_FALSE(p->disp.pageFileMode);
}

}  // namespace
}  // namespace qk

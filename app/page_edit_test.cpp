// The page edit: the editor item run on a section's page file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/main_loop.h"
#include "core/messages.h"
#include "library/page_files.h"
#include "tests/support/program_fixture.h"

namespace qk {
namespace {

using test::LibText;
using test::Load;
using test::NewProgram;

TEST(PageFiles, PageEditSetsTheFlagsAndName) {
  auto p = NewProgram();
  std::strcpy(p->paths.libPath, "A:\\MENU.LB");
  p->paths.libPathLen = 10;
  Load(*p, LibText({"010100000000", "*SETUP", "*TOOLS", "/001    A"}));
  DerivePageDirectory(*p);
  test::RunToEnd(*p, [&] { EditPage(*p, 1); });  // the editor item's run follows
  EXPECT_TRUE(p->pages.pageEdit);
  EXPECT_TRUE(p->disp.editorMode);
  EXPECT_TRUE(p->disp.pageFileMode);
  EXPECT_STREQ(p->pages.fileName, "TOOLS.LB");
  EXPECT_STREQ(p->pages.filePath, "A:\\TOOLS.LB");
}

TEST(PageFiles, APageFileNameThatDoesNotFitEndsThePageEdit) {
  auto p = NewProgram();
  const std::string lib = "A:\\" + std::string(26, 'D') + "\\MENU.LB";  // 37 characters
  std::strcpy(p->paths.libPath, lib.c_str());
  p->paths.libPathLen = static_cast<int>(lib.size());
  DerivePageDirectory(*p);
  std::memcpy(p->pages.section[1].name, "ABCDEFG", 7);
  const test::InProcessEnd r = test::RunToEnd(*p, [&] { EditPage(*p, 1); });
  EXPECT_TRUE(r.Shows(test::Text(kJapaneseTexts.noPageFile))) << r.message;
  EXPECT_FALSE(p->disp.editorMode);
}

}  // namespace
}  // namespace qk

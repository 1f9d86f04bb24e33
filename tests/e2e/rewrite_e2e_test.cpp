// The operations that write the library anew, driven by their keys.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/sandbox.h"

namespace qk::test {
namespace {

// A rewrite runs no item: the batch file only names the library again and calls the launcher. The
// comparison is with the whole file, so an added line would fail it.
const std::string kRestart = "SET QKLIB=A:\\MENU.LB\r\n%QKTMP%QK\r\n";

std::vector<std::string> Sections() {
  return {"0101014000C8", "*SETUP", "*ONE", "/AAA    一", "ECHO A", "*TWO", "/BBB    二", "ECHO B", "*THREE",
          "/CCC    三", "ECHO C"};
}

TEST(RewriteKeys, ShiftSlashLoadsThePageFileOfTheCurrentPage) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library(Sections()));
  box.Write(box.OnA("ONE.LB"), Library({"*ONE", "/NEW    新", "ECHO NEW", "ECHO MORE"}));
  PassResult r = box.Run("shift down\nkey /\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> want = Sections();
  // Elements 2 to 4 are *ONE, its item and its body line. The page file goes in at the same index,
  // so *SETUP stays before it and *TWO after it.
  want.erase(want.begin() + 2, want.begin() + 5);
  want.insert(want.begin() + 2, {"*ONE", "/NEW    新", "ECHO NEW", "ECHO MORE"});
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")), Library(want));
  EXPECT_EQ(box.Read(box.OnA("MENU.BAK")), Library(Sections()));
  EXPECT_EQ(box.Read(box.OnA("QK$.BAT")), kRestart);
}

TEST(RewriteKeys, AMissingPageFileTouchesNothing) {
  // The sandbox gets no page file at all, so the load fails. The absent MENU.BAK shows that no
  // rewrite began.
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library(Sections()));
  PassResult r = box.Run("shift down\nkey .\nsnap err\nkey RETURN\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(box.SnapRow("err", 1), "ﾍﾟ-ｼﾞﾌｧｲﾙがありません");
  EXPECT_FALSE(box.Exists(box.OnA("MENU.BAK")));
}

TEST(RewriteKeys, PageEditRunsTheEditorWithThePageFile) {
  Sandbox box;
  std::vector<std::string> lines = {"0101014000C8", "*SETUP", "*TOOLS"};
  // These fill the first 200 places, which makes /EDIT item 201.
  for (int i = 0; i < 200; ++i) {
    char l[32];
    std::snprintf(l, sizeof l, "/%03d    項目", i + 1);
    lines.push_back(l);
  }
  lines.push_back("/EDIT   エディタ");
  lines.push_back("EDIT %QKLIB% +0");
  box.Write(box.OnA("MENU.LB"), Library(lines));
  PassResult r = box.Run("key /\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(box.Read(box.OnA("QK$.BAT")),
            "ECHO OFF\r\nCLS\r\nSET QKLIB=A:\\MENU.LB\r\nSET QKPG?\?=A:\\TOOLS.LB\r\n"
            "EDIT %QKLIB% +00004 %QKPG?\?%\r\n%QKTMP%QK\r\n");
}

TEST(RewriteKeys, ClrNumbersTheFirstTwoHundredItems) {
  Sandbox box;
  std::vector<std::string> lines = {"0101014000C8"};
  // The labels repeat every ten items, so the new numbers can only come from the position. Items
  // 201 to 205 keep their old labels.
  for (int i = 0; i < 205; ++i) lines.push_back("/X" + std::to_string(i % 10) + "Z    title");
  lines.push_back("/ab");  // too short for three places: left as it is
  box.Write(box.OnA("MENU.LB"), Library(lines));
  PassResult r = box.Run("key CLR\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> want = lines;
  for (int i = 0; i < 200; ++i) {
    char l[32];
    std::snprintf(l, sizeof l, "/%03d    title", i + 1);
    // Index 0 is the record line, which stays as it was, so item i is at 1 + i.
    want[1 + i] = l;
  }
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")), Library(want));

  // A label too short to renumber still uses up its number: /BB stays, and the item after it
  // becomes /003, not /002.
  std::vector<std::string> few = {"0101014000C8", "/AAA    一", "/BB", "/CCC    三"};
  box.Write(box.OnA("MENU.LB"), Library(few));
  EXPECT_EQ(box.Run("key CLR\n").exitCode, 0);
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")), Library({"0101014000C8", "/001    一", "/BB", "/003    三"}));
}

}  // namespace
}  // namespace qk::test

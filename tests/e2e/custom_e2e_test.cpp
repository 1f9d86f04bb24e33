// The customisation screen end to end: moves, changes in the image, save
// through the rewrite, cancel.
#include <gtest/gtest.h>

#include "tests/support/sandbox.h"

namespace qk::test {
namespace {

const std::vector<std::string> kSettings = {
    "#00 5_R_ 707 C0C", "#01 7_R_ 606 B0B", "#02 6___",         "#03 6___",
    "#04 5___ 888 BBB", "#05 7___ 006 BBB", "#06 6UR_ 0F0",     "#07 7U__",
    "#08 7___ AAA EEE", "#09 5___ 707 C0C", "#10 5_R_ 808 D0D", "#11 6_R_"};

std::string Lib(std::vector<std::string> settings = kSettings) {
  std::vector<std::string> lines = {"0101000000C8"};
  lines.insert(lines.end(), settings.begin(), settings.end());
  lines.push_back("/001    一覧");
  lines.push_back("DIR");
  return Library(lines);
}

// The setting line of element e in the saved library.
std::string SavedLine(const Sandbox& box, int e) {
  std::string lib = box.Read(box.OnA("MENU.LB"));
  size_t at = 0;
  for (int line = 0; line <= e + 1; ++line) {
    size_t end = lib.find("\r\n", at);
    if (line == e + 1) return lib.substr(at, end - at);
    at = end + 2;
  }
  return {};
}

TEST(Customise, ChangesAreSavedThroughTheRewrite) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Lib());
  // Element 6: 6UR_ -> keypad 2 -> 6_R_ -> keypad comma -> 6UR_ -> keypad = -> 6URB.
  std::string script = "key BS\n" + std::string("key DOWN\n") + "key DOWN\nkey DOWN\nkey DOWN\nkey DOWN\nkey DOWN\n" +
                       "key KP2\nsnap a\nkey KP,\nkey KP=\nkey RETURN\n";
  PassResult r = box.Run(script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SavedLine(box, 6), "#06 6URB 0F0");
  EXPECT_EQ(box.Read(box.OnA("MENU.BAK")), Lib());
  EXPECT_EQ(box.Read(box.OnA("QK$.BAT")), "SET QKLIB=A:\\MENU.LB\r\n%QKTMP%QK\r\n");
  EXPECT_NE(box.Snap("a.txt").find("#06 6_R_ 0F0"), std::string::npos) << box.Snap("a.txt");
}

TEST(Customise, MovesFollowTheTables) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Lib());
  // Field 1 on element 10, down -> element 0; up from 0 with field 2 -> 10;
  // right on element 3 nothing; right twice on 6 stops at field 1.
  PassResult r = box.Run(
      "key BS\nkey RIGHT\nkey UP\nsnap e10\nkey DOWN\nsnap e0\nkey RIGHT\nkey UP\nsnap e10f2\n"
      "key LEFT\nkey LEFT\nkey DOWN\nkey DOWN\nkey DOWN\nkey DOWN\nkey DOWN\nkey RIGHT\nsnap e3\n"
      "key DOWN\nkey DOWN\nkey DOWN\nkey RIGHT\nkey RIGHT\nsnap e6\nkey ESC\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // Columns: field 0 at 14, field 1 at 19, field 2 at 23 (10 + offset in the line).
  EXPECT_EQ(box.SnapState("e10", "cursor"), "19 20");
  EXPECT_EQ(box.SnapState("e0", "cursor"), "19 10");
  EXPECT_EQ(box.SnapState("e10f2", "cursor"), "23 20");
  EXPECT_EQ(box.SnapState("e3", "cursor"), "14 13");
  EXPECT_EQ(box.SnapState("e6", "cursor"), "19 16");
}

TEST(Customise, ColourStepsAndCaseRules) {
  Sandbox box;
  std::vector<std::string> s = kSettings;
  s[0] = "#00 5_R_ F0A a0C";
  box.Write(box.OnA("MENU.LB"), Lib(s));
  // F0A stepped up at its first place -> 00A; the lower-case a stepped up -> B;
  // keypad = on a colour field changes nothing.
  PassResult r = box.Run("key BS\nkey RIGHT\nkey KP1\nkey KP=\nkey RIGHT\nkey KP1\nkey RETURN\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SavedLine(box, 0), "#00 5_R_ 00A B0C");
}

TEST(Customise, EscapeKeepsTheChangesForALaterSave) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Lib());
  PassResult r = box.Run("key BS\nkey KP1\nkey ESC\nsnap menu\nkey BS\nkey RETURN\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SavedLine(box, 0), "#00 6_R_ 707 C0C");
  EXPECT_TRUE(box.SnapRow("menu", 2).find("一覧") != std::string::npos);
}

TEST(Customise, ElementsWithoutALineArePassedOver) {
  Sandbox box;
  std::vector<std::string> s = kSettings;
  s.erase(s.begin() + 1);  // no line for element 01
  box.Write(box.OnA("MENU.LB"), Lib(s));
  PassResult r = box.Run("key BS\nkey DOWN\nsnap skip\nkey KP1\nkey RETURN\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(box.SnapState("skip", "cursor"), "14 12");
  // The change landed on element 02's line, nothing else moved.
  EXPECT_EQ(SavedLine(box, 1), "#02 7___");
}

}  // namespace
}  // namespace qk::test

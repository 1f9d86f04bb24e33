// The mouse on the menu, end to end: buttons, item rows, drags, previews,
// the pointer in the resume record, and the contents view.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/sandbox.h"

namespace qk::test {
namespace {

std::vector<std::string> Items(int count, int bodyLines = 1) {
  std::vector<std::string> lines = {"0101014000A0"};
  for (int i = 0; i < count; ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "/%03d    項目%d", i + 1, i);
    lines.push_back(label);
    for (int b = 0; b < bodyLines; ++b) lines.push_back("ECHO ITEM " + std::to_string(i) + " LINE " + std::to_string(b));
  }
  return lines;
}

std::string Body(const Sandbox& box) {
  std::string b = box.Read(box.OnA("QK$.BAT"));
  const std::string head = "ECHO OFF\r\nCLS\r\nSET QKLIB=A:\\MENU.LB\r\n";
  if (!StartsWith(b, head)) return "<" + b + ">";
  return b.substr(head.size());
}

TEST(Mouse, EveryEndWritesThePointerIntoTheRecord) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library(Items(5)));
  PassResult r = box.Run("mouse 256 160\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")).substr(0, 12), "0101010000A0");
}

TEST(Mouse, RecordPositionIsAppliedAtStart) {
  Sandbox box;
  std::vector<std::string> lines = Items(5);
  lines[0] = "0101010000A0";
  box.Write(box.OnA("MENU.LB"), Library(lines));
  box.env = {"QKMOUSE=1"};
  PassResult r = box.Run("snap start\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(box.SnapState("start", "pointer"), "256 160");
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")).substr(0, 12), "0101010000A0");
}

TEST(Mouse, BottomButtonsActAsTheirKeysAndGapsDoNothing) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library(Items(30)));
  // x 80 on row 22 lies between ESC and SPACE: nothing happens.
  PassResult r = box.Run("mouse 80 360 1\nmouse 80 360 0\nsnap gap\nmouse 40 360 1\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(StartsWith(box.SnapRow("gap", 2), " 001"));
  EXPECT_EQ(box.Read(box.OnA("QK$.BAT")), "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n");
  // RETURN button runs the selected item; XFER runs the editor item.
  box.Write(box.OnA("MENU.LB"), Library(Items(30)));
  r = box.Run("key DOWN\nmouse 500 360 1\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Body(box), "ECHO ITEM 1 LINE 0\r\n%QKTMP%QK\r\n");
}

TEST(Mouse, ClicksOnItemRows) {
  Sandbox box;
  const std::string lib = Library(Items(30));
  // Right click on any row runs it.
  box.Write(box.OnA("MENU.LB"), lib);
  PassResult r = box.Run("mouse 300 104 2\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Body(box), "ECHO ITEM 4 LINE 0\r\n%QKTMP%QK\r\n");
  // Left click on another row selects nothing to run; on the selected row it runs.
  box.Write(box.OnA("MENU.LB"), lib);
  r = box.Run("mouse 300 104 1\nmouse 300 104 0\nsnap moved\nmouse 300 104 1\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Body(box), "ECHO ITEM 4 LINE 0\r\n%QKTMP%QK\r\n");
}

TEST(Mouse, ADragMovesTheSelectionAndStaysOnTheItemRows) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library(Items(30)));
  PassResult r = box.Run(
      "mouse 300 72 1\nmouse 300 88 1\nmouse 300 120 1\nmouse 300 399 1\nsnap drag\nmouse 300 399 0\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // While the button is held the pointer cannot leave rows 2 to 21.
  EXPECT_EQ(box.SnapState("drag", "pointer"), "300 351");
  // The selection followed to row 21: the record holds position 20.
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")).substr(0, 4), "0120");
}

TEST(Mouse, AKeyPressedDuringADragWaitsForTheMenu) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library(Items(30)));
  // The drag reads only the pointer; the key waits in the type-ahead and
  // the drag still ends with the release.
  PassResult r = box.Run("mouse 300 72 1\nkey DOWN\nmouse 300 88 1\nmouse 300 88 0\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // Row 5 from the drag, then DOWN to row 6: position 5.
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")).substr(0, 4), "0105");
}

TEST(Mouse, RestingOnAnotherTabShowsItsTitles) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library(Items(60)));
  PassResult r = box.Run("mouse 90 390\nsnap tab\nmouse 90 360\nsnap back\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(box.SnapRow("tab", 2).find("項目20"), std::string::npos) << box.SnapRow("tab", 2);
  EXPECT_NE(box.SnapRow("tab", 23).find("[/]P 1】"), std::string::npos) << box.SnapRow("tab", 23);
  EXPECT_NE(box.SnapRow("back", 2).find("項目0"), std::string::npos) << box.SnapRow("back", 2);
}

TEST(Mouse, ThePreviewShowsTheTitleAndNineteenBodyLines) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library(Items(3, 25)));
  PassResult r = box.Run("mouse 20 40\nsnap preview\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(box.SnapRow("preview", 2).find("001    項目0"), std::string::npos) << box.SnapRow("preview", 2);
  EXPECT_NE(box.SnapRow("preview", 3).find("ECHO ITEM 0 LINE 0"), std::string::npos);
  EXPECT_NE(box.SnapRow("preview", 21).find("ECHO ITEM 0 LINE 18"), std::string::npos);
}

TEST(Mouse, WithoutAMouseLineTheKeyboardAloneWorks) {
  Sandbox box;
  std::vector<std::string> lines = Items(5);
  lines.insert(lines.begin() + 1, "#56 00");
  box.Write(box.OnA("MENU.LB"), Library(lines));
  PassResult r = box.Run("mouse 300 104 2\nkey DOWN\nkey RETURN\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Body(box), "ECHO ITEM 1 LINE 0\r\n%QKTMP%QK\r\n");
}

TEST(ContentsView, ExportWritesTheBodyInTheCurrentDirectory) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library({"0101000000C8", "/001.BAT    一覧", "DIR /W", "TYPE %1", "/002    次"}));
  PassResult r = box.Run("key SPACE\nsnap view\nkey B\nsnap done\nkey RETURN\nkey SPACE\nsnap menu\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(box.Read(box.OnA("001.BAT")), "DIR /W\r\nTYPE %1\r\n");
  EXPECT_NE(box.Snap("view.txt").find("[B]001.BATﾌｧｲﾙ作成  ） "), std::string::npos) << box.Snap("view.txt");
  EXPECT_NE(box.Snap("done.txt").find("作成終了. なにかキーを押してください"), std::string::npos);
  EXPECT_TRUE(StartsWith(box.SnapRow("menu", 2), " 001"));
}

TEST(ContentsView, XferRunsTheEditorWithoutAPrompt) {
  Sandbox box;
  std::vector<std::string> lines = Items(200);
  lines.push_back("/EDIT   エディタ");
  lines.push_back("EDIT %QKLIB% +0 %1");
  box.Write(box.OnA("MENU.LB"), Library(lines));
  PassResult r = box.Run("key DOWN\nkey SPACE\nkey XFER\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Body(box), "EDIT %QKLIB% +00004 %1\r\n%QKTMP%QK\r\n");
}

// Without a mouse the record keeps the position it came with, on this end
// as on every other.
TEST(ContentsView, XferWithoutAMouseKeepsThePointerOfTheRecord) {
  Sandbox box;
  std::vector<std::string> lines = Items(200);
  lines.push_back("/EDIT   エディタ");
  lines.push_back("EDIT %QKLIB% +0");
  box.Write(box.OnA("MENU.LB"), Library(lines));
  PassResult r = box.Run("key DOWN\nkey SPACE\nkey XFER\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")).substr(0, 12), "0102014000A0");
}

}  // namespace
}  // namespace qk::test

// Running items end to end: the run batch, the parameter prompt, the direct
// and SHIFT keys, the editor item and the idle time-out.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/sandbox.h"

namespace qk::test {
namespace {

// A library of `count` items labelled 001.. whose bodies name their index.
std::vector<std::string> NumberedItems(int count) {
  std::vector<std::string> lines = {"0101000000C8"};
  for (int i = 0; i < count; ++i) {
    char label[32], body[32];
    // The label counts from 1 and the title from 0: index 20 gives /021 with the title 項目20.
    std::snprintf(label, sizeof label, "/%03d    項目%d", i + 1, i);
    std::snprintf(body, sizeof body, "ECHO ITEM %d", i);
    lines.push_back(label);
    lines.push_back(body);
  }
  return lines;
}

std::string RunBatchBody(const Sandbox& box) {
  std::string b = box.Read(box.OnA("QK$.BAT"));
  const std::string head = "ECHO OFF\r\nCLS\r\nSET QKLIB=A:\\MENU.LB\r\n";
  const std::string tail = "%QKTMP%QK\r\n";
  // A batch without the expected opening comes back whole in angle brackets, so the failure
  // message shows it. The size test also keeps the length passed to substr from wrapping below
  // zero.
  if (b.compare(0, head.size(), head) != 0 || b.size() < head.size() + tail.size()) return "<" + b + ">";
  return b.substr(head.size(), b.size() - head.size() - tail.size());
}

TEST(RunItem, ReturnWritesTheRunBatchAndAsksForTheParameter) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library({"0101000000C8", "/001.BAT    一覧", "DIR /W", "TYPE %1"}));
  PassResult r = box.Run("key RETURN\nsnap prompt\ntype A:\\DOC B\nkey RETURN\n");
  // Exit code 0 means a batch was left to run; ESC ends a pass with 1.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(box.Read(box.OnA("QK$.BAT")),
            "ECHO OFF\r\nCLS\r\nSET QKLIB=A:\\MENU.LB\r\nDIR /W\r\nTYPE %1\r\n%QKTMP%QK\r\n");
  // The item's text goes into QK$.BAT even though its label looks like a file name; running it
  // creates no 001.BAT.
  EXPECT_FALSE(box.Exists(box.OnA("001.BAT")));
  // The two batches hand control to each other: QK.BAT ends by starting QK$ with the typed answer
  // as its arguments, and QK$ ends by starting QK, which calls QK_EXE again.
  EXPECT_EQ(box.Read(box.OnA("QK.BAT")), "ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n%QKTMP%QK$ A:\\DOC B\r\n");
  std::string prompt = box.Snap("prompt.txt");
  EXPECT_NE(prompt.find("ﾊﾟﾗﾒ-ﾀ(%1)="), std::string::npos) << prompt;
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")).substr(0, 4), "0101");
}

TEST(RunItem, AnEmptyAnswerReturnsToTheMenuWithTheClockRunning) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library({"0101000000C8", "/001    一覧", "TYPE %1"}));
  // The first RETURN opens the prompt and the second leaves it empty. Exit code 1 then shows that
  // ESC ended the pass and no item ran.
  PassResult r = box.Run("key RETURN\nkey RETURN\nsnap back\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  std::string state = box.Snap("back.state");
  EXPECT_NE(state.find("clock 1"), std::string::npos) << state;
  EXPECT_NE(state.find("cursor-shown 0"), std::string::npos) << state;
  EXPECT_NE(box.SnapRow("back", 2).find("一覧"), std::string::npos);
}

struct ParamCase {
  const char* name;
  std::vector<std::string> body;
  const char* prompt;  // nullptr: no prompt, the pass ends at once
};

class Parameters : public ::testing::TestWithParam<ParamCase> {};

// The prompt names the range up to the highest parameter, so %2 and %5 ask for %1～%5 although %1,
// %3 and %4 do not occur. %%1 and %0 ask for nothing.
TEST_P(Parameters, HighestParameterDecidesThePrompt) {
  const ParamCase& c = GetParam();
  Sandbox box;
  std::vector<std::string> lines = {"0101000000C8", "/001    項目"};
  lines.insert(lines.end(), c.body.begin(), c.body.end());
  box.Write(box.OnA("MENU.LB"), Library(lines));
  PassResult r = box.Run("key RETURN\nsnap p\ntype X\nkey RETURN\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  if (c.prompt) {
    EXPECT_NE(box.Snap("p.txt").find(c.prompt), std::string::npos) << box.Snap("p.txt");
  } else {
    // Without a prompt the first RETURN already ends the pass, so the script never reaches its
    // snap line and the file is absent.
    EXPECT_FALSE(box.Exists(box.root() + "/snap/p.txt"));
  }
}

// The name field becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Scan, Parameters,
    ::testing::Values(ParamCase{"One", {"TYPE %1"}, "ﾊﾟﾗﾒ-ﾀ(%1)="},
                      ParamCase{"TwoAndFive", {"COPY %2 %5"}, "ﾊﾟﾗﾒ-ﾀ(%1～%5)="},
                      ParamCase{"Escaped", {"ECHO %%1"}, nullptr},
                      ParamCase{"Zero", {"ECHO %0"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunItem, EchoAndClearLinesFollowTheirSettings) {
  Sandbox box;
  // With both settings at 00 the batch loses its ECHO OFF and CLS lines and starts at SET.
  box.Write(box.OnA("MENU.LB"), Library({"0101000000C8", "#54 00", "#55 00", "/001    項目", "DIR"}));
  EXPECT_EQ(box.Run("key RETURN\n").exitCode, 0);
  EXPECT_EQ(box.Read(box.OnA("QK$.BAT")), "SET QKLIB=A:\\MENU.LB\r\nDIR\r\n%QKTMP%QK\r\n");
}

TEST(RunItem, LabelsAreFoundWithoutRegardToCaseAndOnlyUpToTwelve) {
  Sandbox box;
  // The body is looked up by label: running the second item finds the first one, whose label
  // differs only in case. The third label has 13 characters, one over the limit, so its batch has
  // an empty body.
  const std::string lib = Library({"0101000000C8", "/TOOL.BAT 一", "ECHO FIRST", "/tool.bat 二",
                                   "ECHO SECOND", "/ABCDEFGHIJKLM 三", "ECHO LONG"});
  box.Write(box.OnA("MENU.LB"), lib);
  EXPECT_EQ(box.Run("key DOWN\nkey RETURN\n").exitCode, 0);
  EXPECT_EQ(RunBatchBody(box), "ECHO FIRST\r\n");
  // A pass stores its selection in the record, so the library is written afresh to make the next
  // DOWN keys count from the first item again.
  box.Write(box.OnA("MENU.LB"), lib);
  EXPECT_EQ(box.Run("key DOWN\nkey DOWN\nkey RETURN\n").exitCode, 0);
  EXPECT_EQ(RunBatchBody(box), "");
}

TEST(RunItem, DirectKeysRunTheirItems) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library(NumberedItems(248)));
  // The indexes count from 0: the digits cover 201 to 210, the keypad 211 to 220 and the letters
  // 221 to 246 (221 + 25 for Z). The cases take both ends of each range.
  struct { const char* key; int index; } cases[] = {
      {"1", 201}, {"0", 210}, {"KP1", 211}, {"KP0", 220}, {"A", 221}, {"Z", 246}};
  for (const auto& c : cases) {
    PassResult r = box.Run(std::string("key ") + c.key + "\n");
    EXPECT_EQ(r.exitCode, 0) << c.key << r.err;
    EXPECT_EQ(RunBatchBody(box), "ECHO ITEM " + std::to_string(c.index) + "\r\n") << c.key;
  }
}

// A key whose item the library lacks (a direct key, SHIFT in-page keys,
// RETURN on an empty row, XFER and the page-edit keys without an editor
// item, B in the contents view of an empty row) rings the bell and leaves
// the screen as it was; the menu goes on and ESC ends it as ever.
TEST(RunItem, AKeyWithoutAnItemOnlyRingsTheBell) {
  Sandbox box;
  // Twenty items fill exactly one page, so page 2, reached with F2, has only empty rows.
  box.Write(box.OnA("MENU.LB"), Library(NumberedItems(20)));
  struct Case { const char* what; const char* keys; } cases[] = {
      {"direct key", "key 5\n"},
      {"letter", "key Q\n"},
      {"keypad", "key KP3\n"},
      {"XFER", "key XFER\n"},
      {"page edit", "key ;\n"},
      {"page edit of the page", "key /\n"},
      {"RETURN on page 2", "key F2\nsnap before\nkey RETURN\n"},
      {"SHIFT+f1 on page 2", "key F2\nsnap before\nshift down\nkey F1\nshift up\n"},
      {"SHIFT+1 on page 2", "key F2\nsnap before\nshift down\nkey 1\nshift up\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script = c.keys;
    // Cases that first change the page take their own snapshot after F2; the others get one put in
    // front, so before and after differ by the tested key alone.
    if (script.find("snap before") == std::string::npos) script = "snap before\n" + script;
    PassResult r = box.Run(script + "snap after\nkey ESC\n");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(box.Snap("after.txt"), box.Snap("before.txt"));
    EXPECT_EQ(box.Snap("after.attr"), box.Snap("before.attr"));
    EXPECT_EQ(box.Snap("after.pgm"), box.Snap("before.pgm"));
    // The bell count is compared as a difference: exactly one ring for the key.
    EXPECT_EQ(std::stoi(box.SnapState("after", "bells")), std::stoi(box.SnapState("before", "bells")) + 1);
    EXPECT_EQ(box.Read(box.OnA("QK$.BAT")), "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n") << "ended by ESC, not by an error";
  }
  // In the contents view of an empty row, B rings the bell and the view stays.
  PassResult r = box.Run("key F2\nkey SPACE\nsnap before\nkey B\nsnap after\nkey SPACE\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(box.Snap("after.txt"), box.Snap("before.txt"));
  EXPECT_EQ(std::stoi(box.SnapState("after", "bells")), std::stoi(box.SnapState("before", "bells")) + 1);
}

// ESC ends the menu with SHIFT held too (a SHIFT whose release was lost, a
// latched one); the record keeps the selection from before SHIFT.
TEST(RunItem, EscEndsTheMenuWhileShiftIsHeld) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library(NumberedItems(20)));
  PassResult r = box.Run("key DOWN\nshift down\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")).substr(0, 4), "0102");
  // After ESC the batch has no %QKTMP%QK line, so the chain back to the menu stops here.
  EXPECT_EQ(box.Read(box.OnA("QK$.BAT")), "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n");
}

// A time-out with no time-out item does nothing at all; the menu goes on.
TEST(RunItem, ATimeOutWithoutItsItemDoesNothing) {
  Sandbox box;
  std::vector<std::string> lines = NumberedItems(20);
  lines[0] = "0101000000C8";
  // Setting lines stand between the record and the first item. With 20 items there is no index 247
  // for the time-out to run.
  lines.insert(lines.begin() + 1, "#53 01");
  box.Write(box.OnA("MENU.LB"), Library(lines));
  PassResult r = box.Run("snap before\nwait 30\nsnap after\nkey DOWN\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(box.SnapState("after", "bells"), box.SnapState("before", "bells"));
  // Position 02 shows that DOWN still moved the selection after the wait.
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")).substr(0, 4), "0102");
}

TEST(RunItem, ShiftShowsTheOverlayAndRunsItemsOfThePage) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library(NumberedItems(60)));
  // F2 shows indexes 20 to 39 and DOWN selects the second of them, on row 3, where the highlight
  // must return once SHIFT is released.
  PassResult r = box.Run("key F2\nkey DOWN\nshift down\nsnap held\nshift up\nsnap released\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(StartsWith(box.SnapRow("held", 2), " f･1"));
  EXPECT_TRUE(StartsWith(box.SnapRow("held", 11), " f10"));
  EXPECT_TRUE(StartsWith(box.SnapRow("held", 12), "   1"));
  EXPECT_TRUE(StartsWith(box.SnapRow("released", 2), " 021"));
  EXPECT_TRUE(StartsWith(box.SnapRow("held", 23), " Pg呼込【"));
  EXPECT_TRUE(StartsWith(box.SnapRow("released", 23), " Pg編集【"));
  // The highlight (palette 9 under the label) stands on row 11 while held.
  std::string held = box.Snap("held.pgm"), released = box.Snap("released.pgm");
  // The pixels are the last 640 * 400 bytes, so the header length follows from the file size; the
  // same offset serves both pictures.
  const size_t header = held.size() - 640 * 400;
  auto pixel = [&](const std::string& pgm, int x, int y) { return int(uint8_t(pgm[header + y * 640 + x])); };
  // The sample lies in the middle of a row: 11 * 16 + 8 = 184 is row 11, and 3 * 16 + 8 = 56 is
  // row 3.
  EXPECT_EQ(pixel(held, 20, 11 * 16 + 8), 9);
  EXPECT_EQ(pixel(released, 20, 3 * 16 + 8), 9);
  EXPECT_EQ(pixel(released, 20, 11 * 16 + 8), 5);

  // SHIFT+f1 is the first row of page 2, index 20, and SHIFT+0 the last, 20 + 19 = 39. The pass
  // ends on the key, so no SHIFT release is needed.
  for (auto [keys, index] : {std::pair<const char*, int>{"shift down\nkey F1\n", 20},
                             {"shift down\nkey 0\n", 39}}) {
    r = box.Run(std::string("key F2\n") + keys);
    EXPECT_EQ(r.exitCode, 0) << keys << r.err;
    EXPECT_EQ(RunBatchBody(box), "ECHO ITEM " + std::to_string(index) + "\r\n") << keys;
  }
}

TEST(RunItem, EditorItemGetsTheSelectedLineNumber) {
  Sandbox box;
  // 200 items take indexes 0 to 199, which puts /EDIT at 200, the item XFER runs.
  std::vector<std::string> lines = NumberedItems(200);
  lines.push_back("/EDIT   エディタ");
  lines.push_back("EDIT %QKLIB% +0");
  box.Write(box.OnA("MENU.LB"), Library(lines));
  EXPECT_EQ(box.Run("key DOWN\nkey DOWN\nkey XFER\n").exitCode, 0);
  // Item 2's line is line 6 of the file.
  EXPECT_EQ(RunBatchBody(box), "EDIT %QKLIB% +00006 \r\n");
}

// The editor's hand-off marks belong to the run that set them: once its
// prompt is left empty, the next item runs as written.
TEST(RunItem, AnEmptyEditorPromptLeavesTheNextRunPlain) {
  // The body of the first item holds a +1, text that a leftover editor mark could alter.
  std::vector<std::string> lines = {"0101000000C8", "*SETUP", "*TOOLS", "/001    一", "ECHO +1"};
  // The loop starts at 1 because the first item is already in the list; 200 items in all keep
  // /EDIT at index 200.
  for (int i = 1; i < 200; ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "/%03d    項目", i + 1);
    lines.push_back(label);
  }
  lines.push_back("/EDIT   エディタ");
  lines.push_back("EDIT %QKLIB% +0 %1");
  for (const char* entry : {"key XFER\n", "key /\n"}) {
    Sandbox box;
    box.Write(box.OnA("MENU.LB"), Library(lines));
    // The entry key runs the editor item, whose %1 opens a prompt. The first RETURN leaves it
    // empty and the second runs the selected first item.
    PassResult r = box.Run(std::string(entry) + "key RETURN\nkey RETURN\n");
    EXPECT_EQ(r.exitCode, 0) << entry << r.err;
    EXPECT_EQ(box.Read(box.OnA("QK$.BAT")), "ECHO OFF\r\nCLS\r\nSET QKLIB=A:\\MENU.LB\r\nECHO +1\r\n%QKTMP%QK\r\n")
        << entry;
  }
}

TEST(IdleTimeout, RunsItem247AfterTheConfiguredSeconds) {
  Sandbox box;
  // 248 items make index 247, the last one, exist.
  std::vector<std::string> lines = NumberedItems(248);
  lines.insert(lines.begin() + 1, "#53 03");
  box.Write(box.OnA("MENU.LB"), Library(lines));
  // A setting of 03 gives 30 seconds. The first two waits stop one second short, with a key after
  // each; the third reaches the limit and ends the pass with 0 before ESC is read.
  PassResult r = box.Run("wait 29\nkey DOWN\nwait 29\nkey UP\nwait 30\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(RunBatchBody(box), "ECHO ITEM 247\r\n");

  // 00 turns the time-out off: even 1000 seconds pass without a run, and ESC ends the menu with 1.
  lines[1] = "#53 00";
  box.Write(box.OnA("MENU.LB"), Library(lines));
  r = box.Run("wait 1000\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
}

}  // namespace
}  // namespace qk::test

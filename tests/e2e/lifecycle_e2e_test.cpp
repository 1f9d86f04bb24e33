// Whole passes of qk_exe under the headless display: what each end leaves in
// the batch files, the library and the exit code.
#include <gtest/gtest.h>

#include "tests/support/sandbox.h"

namespace qk::test {
namespace {

const std::string kLauncherStart = "ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n%QKTMP%QK$ \r\n";
const std::string kEndBatch = "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n";

std::string SmallLibrary() {
  return Library({"0101000000C8", "*SETUP", "*TOOLS", "/001    一覧", "DIR /W", "/002    表示",
                  "TYPE %1"});
}

TEST(Lifecycle, EscapeEndsWithTheEndVariantAndTheRecordInPlace) {
  Sandbox box;
  std::string lib = SmallLibrary();
  box.Write(box.OnA("MENU.LB"), lib);
  PassResult r = box.Run("key DOWN\nkey ESC\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(box.Read(box.OnA("QK.BAT")), kLauncherStart);
  EXPECT_EQ(kLauncherStart.size(), 39u);
  EXPECT_EQ(box.Read(box.OnA("QK$.BAT")), kEndBatch);
  EXPECT_EQ(kEndBatch.size(), 27u);
  std::string after = box.Read(box.OnA("MENU.LB"));
  ASSERT_EQ(after.size(), lib.size());
  // Page 1, second item; no mouse, so the pointer fields stay as they were.
  EXPECT_EQ(after.substr(0, 12), "0102000000C8");
  EXPECT_EQ(after.substr(12), lib.substr(12));
}

struct FatalCase {
  const char* name;
  std::vector<std::string> env;
  bool writeLibrary;
  const char* message;  // row 1 of the screen, UTF-8
};

class Fatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(Fatal, ShowsItsMessageAndEndsWithCodeOne) {
  const FatalCase& c = GetParam();
  Sandbox box;
  if (c.writeLibrary) box.Write(box.OnA("MENU.LB"), SmallLibrary());
  box.env = c.env;
  PassResult r = box.Run("snap err\nkey RETURN\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(box.SnapRow("err", 1), c.message);
  EXPECT_EQ(box.SnapRow("err", 3).rfind("なにかキーを押してください", 0), 0u);
  EXPECT_EQ(box.Read(box.OnA("QK$.BAT")).substr(0, 5), "CLS\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Start, Fatal,
    ::testing::Values(FatalCase{"NoLibraryVariable", {"QKLIB"}, false, "ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません"},
                      FatalCase{"MissingFile", {}, false, "ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません"},
                      FatalCase{"PathWithoutBackslash", {"QKLIB=A:MENU.LB"}, true, "ERROR !!"},
                      FatalCase{"PathTooLong",
                                {"QKLIB=A:\\AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCCCC\\MENU.LB"}, false,
                                "ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません"},
                      FatalCase{"LineBreakInPath", {"QKLIB=A:\\MENU.LB\r\nDEL X"}, true,
                                "ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lifecycle, AnUnwritableBatchDirectoryKeepsAskingForAKey) {
  Sandbox box;
  const std::string lib = SmallLibrary();
  box.Write(box.OnA("MENU.LB"), lib);
  box.env = {"QKTMP=A:\\MISSING\\"};
  PassResult r = box.Run("snap first\nkey RETURN\nsnap second\nkey RETURN\nsnap third\nkey RETURN\n");
  // The launcher cannot be created, then the end variant cannot either: one
  // message per key until the script runs out.
  EXPECT_EQ(box.SnapRow("first", 1), "CREATE ERROR !!");
  EXPECT_EQ(box.SnapRow("second", 1), "QK$.BAT が作成できません");
  EXPECT_EQ(box.SnapRow("third", 1), "QK$.BAT が作成できません");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("input script ended"), std::string::npos);
  // The error came before the library was opened: no record was written.
  EXPECT_EQ(box.Read(box.OnA("MENU.LB")), lib);
}

}  // namespace
}  // namespace qk::test

namespace qk::test {
namespace {

TEST(Lifecycle, ARefusedBatchDirectoryEndsAfterItsMessage) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library({"0101000000C8", "/001    一覧"}));
  box.env = {"QKTMP=A:\\AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCC\\"};  // 30 characters
  PassResult r = box.Run("snap err\nkey RETURN\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(box.SnapRow("err", 1), "CREATE ERROR !!");
}

}  // namespace
}  // namespace qk::test

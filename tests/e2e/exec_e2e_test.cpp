// The item execution seen from outside: qk_exe in headless mode on a library
// in a temp folder, driven by an event script.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<none>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ExecEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp_.path();
    for (const char* d : {"/TMP", "/WORK", "/snap"}) std::filesystem::create_directory(root + d);
  }

  // One pass; returns its exit code.
  int Pass(const std::string& library, const std::string& script) {
    std::ofstream(root + "/MENU.LB", std::ios::binary) << library;
    std::ofstream(root + "/script") << script;
    // Starting in WORK separates files written to the current directory from those sent to QKTMP;
    // the single quotes keep the shell from eating the DOS backslashes.
    std::string cmd = "cd " + root + "/WORK && QKDISPLAY=headless QKINPUT=" + root + "/script QKDRIVE_A=" + root +
                      " QKSNAP=" + root + "/snap QKLIB='A:\\MENU.LB' QKTMP='A:\\TMP\\' " + QK_EXE_PATH + " 2>" + root + "/stderr";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  qk::test::TempDir temp_{"qkexece2e"};
  std::string root;
};

const std::string kLibrary =
    "010100000000\r\n/001    Show\r\nECHO %1 %3\r\n/002    Plain\r\nDIR /W\r\n\x1a";

TEST_F(ExecEndToEnd, ParametersTypedReachTheLauncher) {
  EXPECT_EQ(Pass(kLibrary, "key RETURN\ntype A:\\DOC B\nkey RETURN\n"), 0);
  EXPECT_EQ(Slurp(root + "/TMP/QK.BAT"), "ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n%QKTMP%QK$ A:\\DOC B\r\n");
  // The typed text is two words, so when this batch runs %1 is A:\DOC and %3 is empty.
  EXPECT_EQ(Slurp(root + "/TMP/QK$.BAT"), "ECHO OFF\r\nCLS\r\nSET QKLIB=A:\\MENU.LB\r\nECHO %1 %3\r\n%QKTMP%QK\r\n");
  EXPECT_EQ(Slurp(root + "/MENU.LB").substr(0, 4), "0101");
}

TEST_F(ExecEndToEnd, ExportFromTheContentsViewLandsInTheCurrentDirectory) {
  EXPECT_EQ(Pass(kLibrary, "key DOWN\nkey SPACE\nkey B\nkey SPACE\nkey SPACE\nkey ESC\n"), 1);
  EXPECT_EQ(Slurp(root + "/WORK/002"), "DIR /W\r\n");
  EXPECT_EQ(Slurp(root + "/TMP/002"), "<none>");
  // Without the %QKTMP%QK line that closes an item's batch, nothing here calls the launcher again.
  EXPECT_EQ(Slurp(root + "/TMP/QK$.BAT"), "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n");
  EXPECT_EQ(Slurp(root + "/MENU.LB").substr(0, 4), "0102");
}

TEST_F(ExecEndToEnd, ADeviceLabelEndsWithTheBatchMessage) {
  std::string library = "010100000000\r\n/NUL    Device\r\nDIR\r\n\x1a";
  EXPECT_EQ(Pass(library, "key RETURN\nsnap error\nkey SPACE\n"), 1);
  EXPECT_NE(Slurp(root + "/snap/error.txt").find("ﾊﾞｯﾁﾌｧｲﾙが作成できません"), std::string::npos);
  // ls -A lists hidden names too, so any stray file in WORK fails this.
  EXPECT_EQ(std::system(("test -z \"$(ls -A " + root + "/WORK)\"").c_str()), 0);
  EXPECT_EQ(Slurp(root + "/TMP/QK$.BAT"), "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n");
}

}  // namespace

// The library through the real program: qk_exe in the headless display.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Binary mode keeps CR LF and the closing 0x1A as they are, so results compare byte for byte. A
// file that cannot be opened reads as an empty string and shows up as a failed comparison.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LibraryExe : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
  }

  // One pass with the given script and extra environment; the exit code.
  int Pass(const std::string& script, const std::string& env = "'QKLIB=A:\\MENU.LB'") {
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(root_ + "/script") << script;
    // env -i drops the caller's environment, so only the variables listed here reach the program;
    // the cd lets QKINPUT name the script without a path. Passing env replaces the default QKLIB
    // rather than adding to it.
    const std::string cmd = "cd '" + root_ + "' && env -i LANGUAGE=ja QKDRIVE_A='" + root_ + "' 'QKTMP=A:\\' " + env +
                            " QKDISPLAY=headless QKSNAP='" + root_ + "' QKINPUT=script '" QK_EXE_PATH
                            "' </dev/null >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // -1 marks a shell that did not exit normally and matches no code expected here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  qk::test::TempDir temp_{"qklibexe"};
  std::string root_;
};

// With no library named, the line on stderr names the variable that is
// missing: QKLIB without an argument, QK_x for a selector (never QKLIB then).
TEST_F(LibraryExe, TheMissingVariableIsNamed) {
  struct Case {
    const char* env;
    const char* arg;
    const char* why;
  } cases[] = {
      {"", "", "QKLIB is not set and no library was given"},
      {"'QKLIB=A:\\MENU.LB'", "z", "QK_Z is not set"},
      {"'QKLIB=A:\\MENU.LB'", "=", "the argument names no QK_x variable"},
  };
  std::ofstream(root_ + "/script") << "key SPACE\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    // Built here rather than through Pass, which takes no argument and throws stderr away. Each
    // run overwrites err, so the text read below belongs to this case.
    const std::string cmd = "cd '" + root_ + "' && env -i LANGUAGE=ja QKDRIVE_A='" + root_ + "' 'QKTMP=A:\\' " + c.env +
                            " QKDISPLAY=headless QKINPUT=script '" QK_EXE_PATH "' " + c.arg +
                            " </dev/null >/dev/null 2>err";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_EQ(Slurp(root_ + "/err"), std::string("qk_exe: ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません (no library named: ") + c.why + ")\n");
  }
}

TEST_F(LibraryExe, EscStoresTheRecordOnlyOverARecordLine) {
  struct Case {
    std::string first;
    bool record;
  };
  const Case cases[] = {{"0101000000C8", true}, {"REM my own first line", false}, {"#52 12", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const std::string lib = c.first + "\r\n/001    ONE\r\nECHO 1\r\n/002    TWO\r\nECHO 2\r\n\x1A";
    std::ofstream(root_ + "/MENU.LB", std::ios::binary) << lib;
    EXPECT_EQ(Pass("key DOWN\nkey ESC\n"), 1);
    const std::string now = Slurp(root_ + "/MENU.LB");
    // Checked first, and fatally, so that the substr calls below cannot start past the end of a
    // truncated file.
    ASSERT_EQ(now.size(), lib.size());
    if (c.record) {
      EXPECT_EQ(now.substr(0, 4), "0102");  // page 1, second item
      // The record fills the first 12 characters; from its line break on, nothing may change.
      EXPECT_EQ(now.substr(12), lib.substr(12));
    } else {
      EXPECT_EQ(now, lib);
    }
  }
}

TEST_F(LibraryExe, RenumberRewritesWithABackup) {
  const std::string lib = "0101000000C8\r\n/X      ONE\r\nECHO 1\r\n/Y      TWO\r\nECHO 2\r\n\x1A";
  std::ofstream(root_ + "/MENU.LB", std::ios::binary) << lib;
  EXPECT_EQ(Pass("key CLR\n"), 0);
  EXPECT_EQ(Slurp(root_ + "/MENU.BAK"), lib);
  const std::string now = Slurp(root_ + "/MENU.LB");
  EXPECT_NE(now.find("/001"), std::string::npos) << now;
  EXPECT_NE(now.find("/002"), std::string::npos) << now;
  // Position 0, not merely found: the SET line must open the batch file.
  EXPECT_EQ(Slurp(root_ + "/QK$.BAT").find("SET QKLIB=A:\\MENU.LB\r\n"), 0u);
  // The next pass opens the rewritten library.
  EXPECT_EQ(Pass("key ESC\n"), 1);
}

TEST_F(LibraryExe, UnusableLibraryValuesEndWithTheLibraryMessage) {
  // The empty env leaves QKLIB unset; the other names a path of 3 + 40 = 43 characters.
  for (const std::string& env : {std::string(), "'QKLIB=A:\\" + std::string(40, 'L') + "'"}) {
    SCOPED_TRACE(env);
    // The snapshot comes before RETURN, while the message is still on screen, and lands in root_
    // through QKSNAP.
    EXPECT_EQ(Pass("snap end\nkey RETURN\n", env), 1);
    const std::string screen = Slurp(root_ + "/end.txt");
    EXPECT_NE(screen.find("ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません"), std::string::npos) << screen;
  }
}

}  // namespace

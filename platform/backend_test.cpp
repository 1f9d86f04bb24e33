#include "platform/backend.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace qk {
namespace {

TEST(Backend, ChoiceOfDisplay) {
  struct {
    const char* value;
    bool in, out;
    Display want;
  } cases[] = {
      {nullptr, true, true, Display::Tty},       {"", true, true, Display::Tty},
      {nullptr, true, false, Display::Headless}, {nullptr, false, true, Display::Headless},
      {nullptr, false, false, Display::Headless}, {"headless", true, true, Display::Headless},
      {"tty", false, false, Display::Tty},       {"window", false, false, Display::Window},
  };
  for (const auto& c : cases) {
    Display d;
    ASSERT_TRUE(ChooseDisplay(c.value, c.in, c.out, &d)) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(d, c.want) << (c.value ? c.value : "(unset)") << c.in << c.out;
  }
  Display d;
  for (const char* bad : {"Headless", "x", "tty ", "sdl"}) EXPECT_FALSE(ChooseDisplay(bad, true, true, &d)) << bad;
}

struct ExeRun {
  int code;
  std::string err;
};

// qk_exe with the given environment settings (NAME=value, space-separated
// in the shell's way) and stdin from /dev/null.
ExeRun RunExe(const std::string& env) {
  std::string errFile = ::testing::TempDir() + "qk_backend_err" + std::to_string(getpid());
  std::string cmd = "env -i " + env + " '" QK_EXE_PATH "' </dev/null >/dev/null 2>'" + errFile + "'";
  int status = std::system(cmd.c_str());
  std::ifstream f(errFile);
  std::string err((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(errFile.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

TEST(Backend, DisplaysThatCannotOpenEndWithCode2) {
  struct {
    const char* env;
    const char* says;
  } cases[] = {
      {"QKDISPLAY=bogus", "QKDISPLAY=bogus"},
      {"QKDISPLAY=headless QKINPUT=/nonexistent/script", "QKINPUT"},
      {"QKDISPLAY=headless QKINPUT=9", "descriptor 9"},
  };
  for (const auto& c : cases) {
    ExeRun r = RunExe(c.env);
    EXPECT_EQ(r.code, 2) << c.env;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.env << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

TEST(Backend, BadScriptLineIsNamedBeforeTheRun) {
  std::string path = ::testing::TempDir() + "qk_backend_script" + std::to_string(getpid());
  std::ofstream(path) << "# a script\nkey ESC\n\nkey ESCAPE\n";
  std::string snap = ::testing::TempDir() + "qk_backend_nosnap" + std::to_string(getpid());
  ExeRun r = RunExe("QKINPUT='" + path + "'");  // headless: stdin is no terminal
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("line 4"), std::string::npos) << r.err;
  std::ofstream(path) << "key ESC\nsnap x\n";
  r = RunExe("QKDISPLAY=headless QKINPUT='" + path + "' QKSNAP='" + snap + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("QKSNAP"), std::string::npos) << r.err;
  r = RunExe("QKDISPLAY=headless QKINPUT='" + path + "'");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("QKSNAP"), std::string::npos) << r.err;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace qk

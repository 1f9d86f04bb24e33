#include "platform/backend.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "tests/support/temp_dir.h"

namespace qk {
namespace {

TEST(Backend, ClosesTheBackendThatOpenedWhateverQkdisplaySaysLater) {
  auto m = std::make_unique<Machine>();
  MachineReset(*m);
  setenv("QKDISPLAY", "headless", 1);
  unsetenv("QKINPUT");
  ASSERT_EQ(BackendOpen(*m), 0);
  ASSERT_NE(m->host.poll, nullptr);
  setenv("QKDISPLAY", "tty", 1);  // the pass may change its environment
  BackendClose(*m);
  EXPECT_EQ(m->host.poll, nullptr);
  EXPECT_EQ(m->host.close, nullptr);
  BackendClose(*m);  // closing twice does nothing
  unsetenv("QKDISPLAY");
}

TEST(Backend, ChoiceOfDisplay) {
  struct {
    const char* value;
    DisplayHost host;  // stdin, stdout terminals; an event script; a controlling terminal
    Display want;
  } cases[] = {
      {nullptr, {true, true, false, false}, Display::Tty},
      {"", {true, true, true, true}, Display::Tty},
      // Output redirected: the controlling terminal, unless a script drives the pass.
      {nullptr, {true, false, false, true}, Display::Tty},
      {nullptr, {false, false, false, true}, Display::Tty},
      {nullptr, {true, false, true, true}, Display::Headless},
      {nullptr, {false, false, true, false}, Display::Headless},
      {nullptr, {true, false, false, false}, Display::None},
      {nullptr, {false, false, false, false}, Display::None},
      {"headless", {true, true, false, true}, Display::Headless},
      {"tty", {false, false, false, false}, Display::Tty},
      {"window", {false, false, false, false}, Display::Window},
  };
  for (const auto& c : cases) {
    Display d;
    const char* shown = c.value ? c.value : "(unset)";
    ASSERT_TRUE(ChooseDisplay(c.value, c.host, &d)) << shown;
    EXPECT_EQ(d, c.want) << shown << c.host.stdinIsTty << c.host.stdoutIsTty << c.host.script << c.host.controlling;
  }
  Display d;
  for (const char* bad : {"Headless", "x", "tty ", "sdl"})
    EXPECT_FALSE(ChooseDisplay(bad, {true, true, false, true}, &d)) << bad;
}

struct ExeRun {
  int code;
  std::string err;
};

// qk_exe with the given environment settings (NAME=value, space-separated
// in the shell's way) and stdin from /dev/null, after `prefix` (a command
// that runs it).
ExeRun RunExe(const std::string& env, const std::string& prefix = "") {
  std::string errFile = ::testing::TempDir() + "qk_backend_err" + std::to_string(getpid());
  std::string cmd = prefix + "env -i LANGUAGE=ja " + env + " '" QK_EXE_PATH "' </dev/null >/dev/null 2>'" + errFile + "'";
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

// Nothing asked for and nothing to draw on (no terminal at all, in a session
// of its own): one line naming the displays that need none.
TEST(Backend, NoTerminalAndNoScriptIsOneLine) {
  ExeRun r = RunExe("", "setsid -w ");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err,
            "qk: no terminal to draw the menu on: set QKDISPLAY=headless (with an event script in QKINPUT) or "
            "QKDISPLAY=window\n");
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

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
  }
  // The shell's command, in dir_, with the headless environment and the
  // script in file "script"; returns the exit code of the last qk_exe.
  int Shell(const std::string& script, const std::string& cmd) {
    std::ofstream(dir_ + "/script") << script;
    std::string full = "cd '" + dir_ + "' && mkdir -p snap drv && env -i LANGUAGE=ja QKDISPLAY=headless QKSNAP=snap "
                       "QKDRIVE_A='" + dir_ + "/drv' QKTMP='A:\\' "
                       "QKCLOCK=2026-01-02T03:04:05 QKEXE='" QK_EXE_PATH "' sh -c '" + cmd + "' </dev/null >out 2>err";
    int status = std::system(full.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  qk::test::TempDir temp_{"qkrun"};
  std::string dir_;
};

// With a fixed clock the same script gives the same snapshots, byte for
// byte; its end stops the pass with code 2 and the one message.
TEST_F(HeadlessRun, ScriptEndAndRepeatableSnapshots) {
  EXPECT_EQ(Shell("snap a\n", "QKINPUT=script \"$QKEXE\"; mkdir snap2; QKSNAP=snap2 QKINPUT=script \"$QKEXE\""), 2);
  EXPECT_EQ(Slurp(dir_ + "/err"), "input script ended\ninput script ended\n");
  for (const char* ext : {".txt", ".attr", ".pgm", ".state", ".png"}) {
    std::string one = Slurp(dir_ + "/snap/a" + ext), two = Slurp(dir_ + "/snap2/a" + ext);
    if (std::string(ext) == ".png" && one.empty()) continue;  // no renderer here
    EXPECT_FALSE(one.empty()) << ext;
    EXPECT_EQ(one, two) << ext;
  }
}

// The first pass's error end, as its line on stderr says it.
const std::string kNoLibraryLine =
    "qk_exe: ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません (no library named: QKLIB is not set and no library was given)\n";

// Two passes on one descriptor: the first ends on the key it was given (the
// missing library's message takes one key), the second goes on after it.
TEST_F(HeadlessRun, PassesShareTheDescriptor) {
  Shell("snap first\nkey RETURN\n\nsnap second\n",
        "exec 3<script; QKINPUT=3 \"$QKEXE\"; echo $? >code1; QKINPUT=3 \"$QKEXE\"; echo $? >code2");
  EXPECT_EQ(Slurp(dir_ + "/code1"), "1\n");
  EXPECT_EQ(Slurp(dir_ + "/code2"), "2\n");
  EXPECT_EQ(Slurp(dir_ + "/err"), kNoLibraryLine + "input script ended\n");
  std::string first = Slurp(dir_ + "/snap/first.txt"), second = Slurp(dir_ + "/snap/second.txt");
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(second.empty()) << "the second pass took the snapshot after the key";
}

// A pipe is consumed one line at a time: the second pass finds the rest.
TEST_F(HeadlessRun, PassesShareAPipe) {
  Shell("key RETURN\nsnap second\n",
        "cat script | { QKINPUT=0 \"$QKEXE\"; echo $? >code1; QKINPUT=0 \"$QKEXE\"; echo $? >code2; }");
  EXPECT_EQ(Slurp(dir_ + "/code1"), "1\n");
  EXPECT_EQ(Slurp(dir_ + "/code2"), "2\n");
  EXPECT_EQ(Slurp(dir_ + "/err"), kNoLibraryLine + "input script ended\n");
  EXPECT_FALSE(Slurp(dir_ + "/snap/second.txt").empty());
}

}  // namespace
}  // namespace qk

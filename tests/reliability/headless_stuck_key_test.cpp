// A key that arrives while the program reads only the pointer (a drag on
// the item rows, a button held on a screen button) stays in the buffer,
// and every poll then finds "something new": the headless display must
// still go on with the script, or the pass spins for ever. Run through the
// real program with a deadline, since the fault is a hang.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/inproc.h"

namespace qk::rel {
namespace {

// qk_exe's exit code, or -1 when it was still running after `seconds`.
int RunWithDeadline(const std::vector<std::string>& env, int seconds) {
  std::vector<char*> envp;
  std::vector<std::string> copy = env;
  for (auto& e : copy) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = QK_EXE_PATH;
  char* argv[] = {exe.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -2;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Case {
  const char* name;
  const char* script;
};

TEST(HeadlessStuckKey, AKeyDuringAPointerLoopDoesNotStopTheScript) {
  const Case cases[] = {
      // Pressed on row 3 while row 2 is selected: the selection follows the
      // pointer until the button is let go.
      {"drag on the item rows", "mouse 185 56 0\nmouse 185 56 1\nmouse 185 72 1\nkey F2\nmouse 185 72 0\nkey ESC\n"},
      // Held on the bottom row outside every button: waits for the release.
      {"held on the lower button row", "mouse 300 380 0\nmouse 300 380 1\nkey F2\nmouse 300 380 0\nkey ESC\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive d;
    WriteBytes(d.On("MENU.LB"), Lib({"010100000000", "/001    one", "ECHO 1", "/002    two", "ECHO 2", "/003    three",
                                      "ECHO 3", "/004    four", "ECHO 4"}));
    WriteBytes(d.tree.root + "/script.txt", c.script);
    std::vector<std::string> env = d.Env();
    env.push_back("QKDISPLAY=headless");
    env.push_back("QKINPUT=" + d.tree.root + "/script.txt");
    EXPECT_EQ(RunWithDeadline(env, 60), 1) << "-1: still running after a minute";
  }
}

}  // namespace
}  // namespace qk::rel

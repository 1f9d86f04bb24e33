// The fuzz targets' own checks, run in the ordinary tests over the inputs
// they keep: the corpus, the example libraries, hand-made seeds
// (tests/fuzz/seeds/TARGET/) and every input a fuzzer once found a fault
// with (tests/fuzz/regressions/TARGET/). A broken check
// aborts, so a regression fails the test run in both configurations.
#include <dirent.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#define QK_FUZZ_REPLAY 1
#include "tests/fuzz/fuzz_support.h"

#include "tests/fuzz/console_fuzz.cpp"
#include "tests/fuzz/env_fuzz.cpp"
#include "tests/fuzz/exec_fuzz.cpp"
#include "tests/fuzz/faultpass_fuzz.cpp"
#include "tests/fuzz/library_fuzz.cpp"
#include "tests/fuzz/pass_fuzz.cpp"
#include "tests/fuzz/path_fuzz.cpp"
#include "tests/fuzz/screen_fuzz.cpp"
#include "tests/fuzz/script_fuzz.cpp"
#if __has_include("platform/tty/tty_parse.h")
#include "tests/fuzz/frame_fuzz.cpp"
#include "tests/fuzz/tty_fuzz.cpp"
#define QK_REPLAY_TTY 1
#endif
#ifdef QK_HAVE_BATCH
#include "tests/fuzz/batch_fuzz.cpp"
#include "tests/fuzz/shell_fuzz.cpp"
#endif

#include "tests/corpus/corpus.h"
#include "tests/reliability/inproc.h"

namespace {

using Target = std::function<int(const uint8_t*, size_t)>;

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The inputs a target keeps; library targets also take every corpus case
// and example library.
std::vector<std::pair<std::string, std::string>> Inputs(const std::string& target, bool libraries) {
  std::vector<std::pair<std::string, std::string>> in;
  for (const char* kept : {"/tests/fuzz/regressions/", "/tests/fuzz/seeds/"})
    for (const auto& f : FilesIn(std::string(QK_SOURCE_DIR) + kept + target)) in.push_back({f, qk::rel::ReadBytes(f)});
  if (!libraries) return in;
  for (const auto& c : qk::corpus::Cases()) in.push_back({"corpus " + c.name, c.bytes});
  for (const char* dir : {"/examples", "/examples/PAGES"})
    for (const auto& f : FilesIn(std::string(QK_SOURCE_DIR) + dir))
      if (f.size() > 3 && f.compare(f.size() - 3, 3, ".LB") == 0) in.push_back({f, qk::rel::ReadBytes(f)});
  return in;
}

// Each source of inputs was found: a folder that moved, or a corpus that
// went empty, would leave a target checking nothing and passing.
void Replay(const std::string& target, const Target& run, bool libraries) {
  const auto inputs = Inputs(target, libraries);
  const size_t kept = Inputs(target, false).size();
  if (libraries) {
    ASSERT_FALSE(qk::corpus::Cases().empty()) << "the corpus has no case";
    ASSERT_GT(inputs.size(), kept + qk::corpus::Cases().size()) << "no example library in examples/";
  } else {
    ASSERT_GT(kept, 0u) << "no input in tests/fuzz/seeds/" << target << " or tests/fuzz/regressions/" << target;
  }
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

class FuzzReplay : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { qk::fuzz::Teardown(); }
};

TEST_F(FuzzReplay, Library) { Replay("library", FuzzLibrary, true); }
TEST_F(FuzzReplay, Screen) { Replay("screen", FuzzScreen, true); }
TEST_F(FuzzReplay, Exec) { Replay("exec", FuzzExec, true); }
TEST_F(FuzzReplay, Pass) { Replay("pass", FuzzPass, true); }
TEST_F(FuzzReplay, FaultPass) { Replay("faultpass", FuzzFaultPass, true); }
TEST_F(FuzzReplay, Env) { Replay("env", FuzzEnv, false); }
TEST_F(FuzzReplay, Console) { Replay("console", FuzzConsole, true); }
TEST_F(FuzzReplay, Script) { Replay("script", FuzzScript, false); }
TEST_F(FuzzReplay, Path) { Replay("path", FuzzPath, false); }
#ifdef QK_REPLAY_TTY
TEST_F(FuzzReplay, Tty) { Replay("tty", FuzzTty, false); }
TEST_F(FuzzReplay, Frame) { Replay("frame", FuzzFrame, true); }
#endif
#ifdef QK_HAVE_BATCH
TEST_F(FuzzReplay, Batch) { Replay("batch", FuzzBatch, true); }
TEST_F(FuzzReplay, Shell) { Replay("shell", FuzzShell, false); }
#endif

}  // namespace

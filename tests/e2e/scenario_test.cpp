// Scenarios as data: each folder under tests/scenarios/ is one pass of the
// real qk_exe under the headless display. A new scenario is a new folder:
//   menu.txt       the library, UTF-8 lines (written as Shift-JIS, CR LF,
//                  the end mark)
//   script         the event script
//   args           the command line, one argument a line (optional)
//   env            NAME=value lines over the test environment, which
//                  speaks Japanese (optional; LANGUAGE= and LANG=C.UTF-8
//                  give the English screens)
//   expect/exit    the exit code
//   expect/snap/   files the pass must have written into the snapshot
//                  folder, byte for byte (NAME.txt, NAME.attr, NAME.state)
//   expect/a/      files drive A must hold afterwards, byte for byte
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/sandbox.h"

namespace qk::test {
namespace {

namespace fs = std::filesystem;

const fs::path kScenarios = fs::path(QK_SOURCE_DIR) / "tests" / "scenarios";

std::vector<std::string> ScenarioNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kScenarios, ec))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Every regular file under dir, as paths relative to it.
std::vector<std::string> FilesUnder(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, PassEndsAsExpected) {
  const fs::path dir = kScenarios / GetParam();
  Sandbox box;
  box.env = Lines(ReadFile(dir / "env"));
  box.Write(box.OnA("MENU.LB"), Library(Lines(ReadFile(dir / "menu.txt"))));
  const PassResult r = box.Run(ReadFile(dir / "script"), Lines(ReadFile(dir / "args")));
  EXPECT_EQ(std::to_string(r.exitCode) + "\n", ReadFile(dir / "expect" / "exit")) << r.err;
  for (const std::string& f : FilesUnder(dir / "expect" / "snap"))
    EXPECT_EQ(box.Snap(f), ReadFile(dir / "expect" / "snap" / f)) << "snapshot " << f;
  for (const std::string& f : FilesUnder(dir / "expect" / "a"))
    EXPECT_EQ(box.Read(box.OnA(f)), ReadFile(dir / "expect" / "a" / f)) << "drive A: " << f;
}

INSTANTIATE_TEST_SUITE_P(Folders, Scenario, ::testing::ValuesIn(ScenarioNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// The folders were found: without them the table above runs nothing.
TEST(Scenarios, TheFoldersAreThere) { EXPECT_FALSE(ScenarioNames().empty()) << kScenarios; }

}  // namespace
}  // namespace qk::test

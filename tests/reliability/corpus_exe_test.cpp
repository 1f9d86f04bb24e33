// The malformed-library corpus through the real program: qk_exe under the
// headless display, one process a file, driven through every page and the
// contents view of a few items, then ESC.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/corpus/corpus.h"
#include "tests/reliability/inproc.h"
#include "tests/support/sandbox.h"

namespace qk::rel {
namespace {

bool HasRecordLine(const std::string& lib) {
  return lib.size() >= 14 && lib.find_first_of("\r\n") == 12 && lib[12] == '\r' && lib[13] == '\n';
}

TEST(CorpusExe, EveryFileStartsAndEndsCleanlyInTheRealProgram) {
  std::string script;
  for (int f = 1; f <= 10; ++f) script += "key F" + std::to_string(f) + "\n";
  script += "key F1\nsnap menu\n";
  for (int i = 0; i < 3; ++i) script += "key SPACE\nkey SPACE\nkey DOWN\n";
  script += "key ESC\nkey SPACE\nkey ESC\n";
  for (const corpus::Case& c : corpus::Cases()) {
    SCOPED_TRACE(c.name);
    test::Sandbox sb;
    sb.Write(sb.OnA("MENU.LB"), c.bytes);
    test::PassResult r = sb.Run(script);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(sb.SnapRow("menu", 22), "") << "no help rows on the menu";
    std::string now = sb.Read(sb.OnA("MENU.LB"));
    ASSERT_EQ(now.size(), c.bytes.size());
    if (HasRecordLine(c.bytes)) EXPECT_EQ(now.substr(12), c.bytes.substr(12));
    else EXPECT_EQ(now, c.bytes);
    std::set<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(sb.root() + "/a"))
      files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"MENU.LB", "QK.BAT", "QK$.BAT"}));
  }
}

}  // namespace
}  // namespace qk::rel

// The desktop entry that starts the loop from the application menu: valid
// for the desktops' own checker, in its window, without a terminal, with
// an icon that is there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/sandbox.h"

namespace qk::test {
namespace {

TEST(DesktopEntry, StartsTheLoopInItsWindow) {
  const std::string entry = std::string(QK_SOURCE_DIR) + "/packaging/qk.desktop";
  std::string text = ReadFile(entry);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("\nExec=qk --window\n"), std::string::npos);
  EXPECT_NE(text.find("\nTerminal=false\n"), std::string::npos);
  EXPECT_NE(text.find("\nIcon=qk\n"), std::string::npos);
  EXPECT_NE(ReadFile(std::string(QK_SOURCE_DIR) + "/packaging/qk.svg").find("<svg"), std::string::npos);
  ASSERT_EQ(std::system("command -v desktop-file-validate >/dev/null"), 0)
      << "desktop-file-validate is missing (tools/deps.sh installs it)";
  EXPECT_EQ(std::system(("desktop-file-validate " + ShellQuote(entry)).c_str()), 0);
}

}  // namespace
}  // namespace qk::test

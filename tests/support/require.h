// Tests that need a tool or a package of the machine (tmux, Xvfb, the
// fonts): where the tests are judged (tools/test.sh and CI set
// QK_REQUIRE_TOOLS=1) a missing one fails the test, naming the package;
// elsewhere the test is skipped, saying what is missing.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace qk::test {

inline bool ToolsRequired() {
  const char* v = std::getenv("QK_REQUIRE_TOOLS");
  return v != nullptr && std::strcmp(v, "1") == 0;
}
}  // namespace qk::test

// Ends the test (or its SetUp) when `have` is false: a failure under
// QK_REQUIRE_TOOLS=1, a skip otherwise. `package` is the Debian package
// that brings what is missing.
#define QK_REQUIRE(have, what, package)                                                               \
  if (have) {                                                                                          \
  } else if (::qk::test::ToolsRequired())                                                             \
    GTEST_FAIL() << what << " is missing: install the package " << package << " (tools/deps.sh test)"; \
  else                                                                                                 \
    GTEST_SKIP() << what << " is missing (package " << package << ")"

// Programs the tests start with the test binary's own environment inherit
// the Japanese choice (LANGUAGE comes first for qk); an empty LANGUAGE in a
// test's own environment undoes it. The messages locale of everything else
// they run stays C, which makes gettext ignore LANGUAGE there: `ls` and the
// shell keep speaking the English the tests expect of them.
#include <cstdlib>

namespace {

struct JapaneseByDefault {
  JapaneseByDefault() {
    setenv("LANGUAGE", "ja", 1);
    unsetenv("LC_ALL");
    setenv("LC_MESSAGES", "C", 1);
  }
} japaneseByDefault;

}  // namespace

// Programs the tests start with the test binary's own environment inherit
// the Japanese choice; an empty LANGUAGE in a test's own environment undoes it.
#include <cstdlib>

namespace {

struct JapaneseByDefault {
  JapaneseByDefault() { setenv("LANGUAGE", "ja", 1); }
} japaneseByDefault;

}  // namespace

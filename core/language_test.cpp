// The language choice from the locale variables, as gettext orders them.
#include "core/language.h"

#include <gtest/gtest.h>

namespace qk {
namespace {

TEST(Language, ChosenAsGettextChooses) {
  struct Case {
    const char *language, *lcAll, *lcMessages, *lang;
    const Catalogue* want;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, &kEnglishTexts},
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", &kJapaneseTexts},  // whether or not it is generated
      {nullptr, nullptr, nullptr, "ja", &kJapaneseTexts},
      {nullptr, nullptr, nullptr, "ja_JP.eucJP@x", &kJapaneseTexts},
      {nullptr, nullptr, nullptr, "C.UTF-8", &kEnglishTexts},
      {nullptr, nullptr, nullptr, "POSIX", &kEnglishTexts},
      {nullptr, nullptr, nullptr, "jam", &kEnglishTexts},  // another language's code
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", &kEnglishTexts},
      {nullptr, nullptr, "ja_JP.UTF-8", "C.UTF-8", &kJapaneseTexts},
      {nullptr, "C", "ja_JP.UTF-8", "ja_JP.UTF-8", &kEnglishTexts},  // LC_ALL before the others
      {nullptr, "", "", "ja_JP.UTF-8", &kJapaneseTexts},             // empty counts as unset
      {"ja", nullptr, nullptr, "C.UTF-8", &kJapaneseTexts},          // LANGUAGE before everything
      {"ja", "C", nullptr, nullptr, &kJapaneseTexts},
      {"en", nullptr, nullptr, "ja_JP.UTF-8", &kEnglishTexts},
      {"", nullptr, nullptr, "ja_JP.UTF-8", &kJapaneseTexts},
      {"fr:de:ja_JP", nullptr, nullptr, nullptr, &kJapaneseTexts},  // the first entry that has a catalogue
      {"en_GB:ja", nullptr, nullptr, nullptr, &kEnglishTexts},
      {"fr", nullptr, nullptr, "ja_JP.UTF-8", &kEnglishTexts},  // a list without ours: the default
      {"::ja", nullptr, nullptr, nullptr, &kJapaneseTexts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + (c.lcAll ? c.lcAll : "-") + " " +
                 (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-"));
    EXPECT_EQ(&ChooseCatalogue(c.language, c.lcAll, c.lcMessages, c.lang), c.want);
  }
}

}  // namespace
}  // namespace qk

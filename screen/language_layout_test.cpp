// Every language's help rows over the raised key boxes of the bottom bar:
// the key names lie inside their boxes, cell by cell, with the SHIFT
// variant of row 23 too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/catalogue.h"
#include "screen/menu_text.h"
#include "screen/panels.h"
#include "tests/support/sandbox.h"
#include "tests/support/screen_fixture.h"

namespace qk::test {
namespace {

struct Labels {
  const Catalogue* texts;
  std::vector<std::string> row22, row23, shifted;  // UTF-8, one a box
};

// The text of the cells a box touches, blanks at both ends dropped.
std::string UnderBox(const ScreenTest& t, int row, const KeyBox& box) {
  const int from = box.x1 / 8, to = box.x2 / 8;
  std::string s = t.Text(row, from, to - from + 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

class KeyLabels : public ScreenTest, public ::testing::WithParamInterface<Labels> {};

TEST_P(KeyLabels, LieInsideTheirBoxes) {
  const Labels& want = GetParam();
  p.texts = want.texts;
  ClearText(p.m.text, ' ', 0x03);
  RedrawMenuText(p);
  ASSERT_EQ(want.row22.size(), std::size(kRow22Keys));
  ASSERT_EQ(want.row23.size(), std::size(kRow23Keys));
  for (size_t k = 0; k < want.row22.size(); ++k)
    EXPECT_EQ(UnderBox(*this, 22, kRow22Keys[k]), Sj(want.row22[k])) << "row 22, box " << k;
  for (size_t k = 0; k < want.row23.size(); ++k)
    EXPECT_EQ(UnderBox(*this, 23, kRow23Keys[k]), Sj(want.row23[k])) << "row 23, box " << k;
  // While SHIFT is held the first four boxes name the page-load keys; the
  // others keep their names.
  ShowShiftHelp(p);
  for (size_t k = 0; k < want.row23.size(); ++k)
    EXPECT_EQ(UnderBox(*this, 23, kRow23Keys[k]), Sj(k < want.shifted.size() ? want.shifted[k] : want.row23[k]))
        << "SHIFT row 23, box " << k;
  ShowNormalHelp(p);
  for (size_t k = 0; k < want.row23.size(); ++k)
    EXPECT_EQ(UnderBox(*this, 23, kRow23Keys[k]), Sj(want.row23[k])) << "row 23 again, box " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, KeyLabels,
    ::testing::Values(
        Labels{&kJapaneseTexts,
               {"[ESC]", "[ｽﾍﾟｰｽ]", "f1..f10  ← →", "↑↓", "[ﾘﾀｰﾝ]", "[XFER]"},
               {"[;]", "[,]", "[.]", "[/]", "SHIFT", "英数字", "[BS]", "[CLR]"},
               {"[+]", "[<]", "[>]", "[?]"}},
        Labels{&kEnglishTexts,
               {"[ESC]", "[Space]", "f1..f10  ← →", "↑↓", "[Ret]", "[Ins]"},
               {"[;]", "[,]", "[.]", "[/]", "SHIFT", "A-Z0-9", "[BS]", "S-Hom"},
               {"[+]", "[<]", "[>]", "[?]"}}),
    [](const ::testing::TestParamInfo<Labels>& i) { return std::string(i.param.texts->code); });

}  // namespace
}  // namespace qk::test

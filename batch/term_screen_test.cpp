#include "batch/term_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/machine.h"
#include "platform/sjis.h"

namespace qk {
namespace {

TEST(TermScreen, ColoursMapOntoTheEightDigitalOnes) {
  struct Case {
    int index;
    uint8_t rgb[3];
    uint8_t want;  // bit 0 blue, 1 red, 2 green
  } cases[] = {
      {0, {}, 0},  {1, {}, 2},  {2, {}, 4},  {3, {}, 6},  {4, {}, 1}, {5, {}, 3}, {6, {}, 5}, {7, {}, 7},
      {9, {}, 2},  {15, {}, 7}, {-1, {255, 0, 0}, 2}, {-1, {0, 128, 255}, 5}, {-1, {127, 127, 127}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Pc98Colour(c.index, c.rgb), c.want) << c.index;
}

class TermScreenCells : public ::testing::Test {
 protected:
  void SetUp() override {
    m = std::make_unique<Machine>();
    MachineReset(*m);
    v = std::make_unique<TermView>();
    for (TermCell& c : v->cells) c = TermCell{' ', 1, kTermFgDefault | kTermBgDefault, 0, 0, {}, {}};
  }
  TermCell& At(int col, int row) { return v->cells[row * kTermCols + col]; }
  uint8_t Pixel(int col, int row) const { return PixelAt(m->gfx, 0, col * 8 + 4, row * 16 + 8); }
  std::unique_ptr<Machine> m;
  std::unique_ptr<TermView> v;
};

// A wide character takes both halves of its JIS code; one without a JIS
// code shows 〓; a narrow one keeps its single byte.
TEST_F(TermScreenCells, CharactersBecomeTheirJisCodes) {
  At(0, 0) = TermCell{U'日', 2, kTermFgDefault | kTermBgDefault, 0, 0, {}, {}};
  At(1, 0) = TermCell{0, 0, kTermFgDefault | kTermBgDefault, 0, 0, {}, {}};
  At(2, 0) = TermCell{U'😀', 2, kTermFgDefault | kTermBgDefault, 0, 0, {}, {}};
  At(3, 0).width = 0;
  At(4, 0).ch = 'A';
  At(5, 0).ch = U'ｱ';
  At(6, 0).ch = '\\';
  At(7, 0).ch = '~';
  At(8, 0).ch = U'¥';
  ShowTermView(*v, *m);
  const uint16_t nichi = JisLeftHalf(0x93, 0xFA), geta = JisLeftHalf(0x81, 0xAC);
  EXPECT_EQ(m->text.ch[0], nichi);
  EXPECT_EQ(m->text.ch[1], JisRightHalf(nichi));
  EXPECT_EQ(m->text.ch[2], geta);
  EXPECT_EQ(m->text.ch[3], JisRightHalf(geta));
  EXPECT_EQ(m->text.ch[4], 'A');
  EXPECT_EQ(m->text.ch[5], 0xB1);
  EXPECT_EQ(m->text.attr[4], 0xE1);
  // A host program's \ and ~ keep their ASCII glyphs; its yen sign is the
  // PC-98's 5Ch.
  EXPECT_EQ(m->text.ch[6], kAsciiGlyphCell | '\\');
  EXPECT_EQ(m->text.ch[7], kAsciiGlyphCell | '~');
  EXPECT_EQ(m->text.ch[8], 0x5C);
}

// Text colours go into the attribute; a background colour is painted
// under the cell; reverse video swaps the two.
TEST_F(TermScreenCells, ColoursAttributesAndBackgrounds) {
  At(0, 1) = TermCell{'r', 1, kTermFgIndexed | kTermBgIndexed | kTermUnderline, 1, 4, {}, {}};
  At(1, 1) = TermCell{'v', 1, kTermFgDefault | kTermBgDefault | kTermReverse | kTermBlink, 0, 0, {}, {}};
  v->cursorRow = 1;
  v->cursorCol = 2;
  v->cursorShown = true;
  ShowTermView(*v, *m);
  EXPECT_EQ(m->text.attr[80], 2 << 5 | kAttrShown | kAttrUnderline);  // red
  EXPECT_EQ(Pixel(0, 1), 1);                                         // on blue
  EXPECT_EQ(m->text.attr[81], 0 << 5 | kAttrShown | kAttrBlink);      // black
  EXPECT_EQ(Pixel(1, 1), 7);                                         // on white
  EXPECT_EQ(Pixel(2, 1), 0);
  EXPECT_TRUE(m->con.cursorShown);
  EXPECT_EQ(m->con.col, 2);
  EXPECT_EQ(m->con.row, 1);
}

}  // namespace
}  // namespace qk

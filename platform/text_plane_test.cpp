#include "platform/text_plane.h"

#include <gtest/gtest.h>

#include <memory>

namespace qk {
namespace {

class TextPlaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = std::make_unique<TextPlane>();
    ClearText(*t_, '.', 0xE1);
  }
  uint16_t At(int col, int row) const { return t_->ch[CellIndex(col, row)]; }
  std::unique_ptr<TextPlane> t_;
};

TEST_F(TextPlaneTest, KnownCharactersBecomeJisHalves) {
  struct Case { uint8_t s1, s2; uint16_t left; } cases[] = {
      {0x82, 0xA0, 0x2204},  // あ: JIS 2422h
      {0x8A, 0xBF, 0x4114},  // 漢: JIS 3441h
      {0x81, 0x60, 0x4101},  // ～: JIS 2141h
      {0xEA, 0xA4, 0x2654},  // 熙: JIS 7426h
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JisLeftHalf(c.s1, c.s2), c.left) << std::hex << int(c.s1) << int(c.s2);
    CellChar l = DecodeCell(c.left), r = DecodeCell(JisRightHalf(c.left));
    EXPECT_TRUE(l.twoByte && !l.rightHalf && r.twoByte && r.rightHalf);
    EXPECT_EQ(l.sjis, (c.s1 << 8) | c.s2);
    EXPECT_EQ(r.sjis, l.sjis);
  }
  CellChar kana = DecodeCell(0xB1);
  EXPECT_FALSE(kana.twoByte);
  EXPECT_EQ(kana.sjis, 0xB1);
}

TEST_F(TextPlaneTest, PutTextRunsOnAndStopsBeforeAPairThatDoesNotFit) {
  const uint8_t s[] = {'A', 0x82, 0xA0, 'B', 0x82, 0xA2};
  // n = 5: A, the pair, B, and the second pair needs two cells but has one.
  PutText(*t_, 78, 0, s, sizeof s, 5);
  EXPECT_EQ(At(78, 0), 'A');
  EXPECT_EQ(At(79, 0), 0x2204);  // the pair runs on into the next row
  EXPECT_EQ(At(0, 1), 0x2284);
  EXPECT_EQ(At(1, 1), 'B');
  EXPECT_EQ(At(2, 1), '.');
  // n = 0 writes nothing; a lead byte without its trail stops the write.
  uint32_t g = t_->generation;
  PutText(*t_, 0, 5, s, sizeof s, 0);
  EXPECT_EQ(t_->generation, g);
  PutText(*t_, 0, 5, s, 2, 10);
  EXPECT_EQ(At(0, 5), 'A');
  EXPECT_EQ(At(1, 5), '.');
}

TEST_F(TextPlaneTest, WritesAreClippedToThePlane) {
  const uint8_t s[] = {'X', 'Y', 0x82, 0xA0};
  PutText(*t_, 78, 24, s, sizeof s, 4);  // the pair would cross the last cell
  EXPECT_EQ(At(78, 24), 'X');
  EXPECT_EQ(At(79, 24), 'Y');
  PutText(*t_, 79, 24, s + 2, 2, 2);  // half a pair is never written
  EXPECT_EQ(At(79, 24), 'Y');
  PutText(*t_, -1, 0, s, 2, 2);  // a start before the plane skips the cells there
  EXPECT_EQ(At(0, 0), 'Y');
  FillAttr(*t_, 79, 24, 0x45, 100);
  EXPECT_EQ(t_->attr[kCells - 1], 0x45);
  FillAttr(*t_, 78, 0, 0x81, 3);
  EXPECT_EQ(t_->attr[CellIndex(0, 1)], 0x81);
  EXPECT_EQ(t_->attr[CellIndex(1, 1)], 0xE1);
  uint32_t g = t_->generation;
  PutCell(*t_, 80, 0, 'Z');
  PutAttr(*t_, 0, 25, 0);
  PutCell(*t_, -1, 3, 'Z');
  EXPECT_EQ(t_->generation, g);
  PutCell(*t_, 5, 5, 'Z');
  EXPECT_EQ(At(5, 5), 'Z');
  EXPECT_NE(t_->generation, g);
}

}  // namespace
}  // namespace qk

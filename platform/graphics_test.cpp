#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

namespace qk {
namespace {

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ = std::make_unique<GraphicsPlane>();
    GInit(*g_);
  }
  std::set<std::pair<int, int>> Lit(int page = 0) const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < kGfxHeight; ++y)
      for (int x = 0; x < kGfxWidth; ++x)
        if (PixelAt(*g_, page, x, y)) out.insert({x, y});
    return out;
  }
  std::unique_ptr<GraphicsPlane> g_;
};

using Pixels = std::set<std::pair<int, int>>;

TEST_F(GraphicsTest, LinesIncludeBothEndsInEveryDirection) {
  DrawLine(*g_, 0, 0, 3, 1, 5);
  EXPECT_EQ(Lit(), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
  GCls(*g_);
  DrawLine(*g_, 10, 20, 10, 17, 7);  // upwards
  EXPECT_EQ(Lit(), (Pixels{{10, 17}, {10, 18}, {10, 19}, {10, 20}}));
  EXPECT_EQ(PixelAt(*g_, 0, 10, 18), 7);
  GCls(*g_);
  DrawLine(*g_, 4, 4, 4, 4, 1);  // a point
  EXPECT_EQ(Lit(), (Pixels{{4, 4}}));
  GCls(*g_);
  // A steep line going left: one pixel per row, 8-connected, ends exact.
  DrawLine(*g_, 50, 10, 47, 20, 2);
  Pixels p = Lit();
  EXPECT_EQ(p.size(), 11u);
  EXPECT_TRUE(p.count({50, 10}) && p.count({47, 20}));
  for (int y = 10; y <= 20; ++y) {
    int n = 0;
    for (auto [x, yy] : p) n += yy == y && x >= 47 && x <= 50;
    EXPECT_EQ(n, 1) << y;
  }
}

TEST_F(GraphicsTest, LinesAreClippedPixelByPixel) {
  DrawLine(*g_, -5, 0, 2, 0, 3);
  EXPECT_EQ(Lit(), (Pixels{{0, 0}, {1, 0}, {2, 0}}));
  GCls(*g_);
  DrawLine(*g_, 637, 397, 700, 460, 3);  // runs off the bottom-right corner
  EXPECT_EQ(Lit(), (Pixels{{637, 397}, {638, 398}, {639, 399}}));
  GCls(*g_);
  DrawLine(*g_, -100, -100, -1, 500, 3);  // wholly off the plane
  DrawLine(*g_, -2000000000, 5, 2000000000, 5, 3);  // far-off ends do not overflow
  Pixels p = Lit();
  EXPECT_EQ(p.size(), 640u);
  EXPECT_TRUE(p.count({0, 5}) && p.count({639, 5}));
}

// Straight lines in either direction, on and partly or wholly off the
// plane: every pixel between the ends that lies on the plane, no other.
TEST_F(GraphicsTest, StraightLinesInEitherDirectionAndClipped) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {
      {5, 7, 1, 7},        {1, 7, 5, 7},       {630, 3, 700, 3},  {3, 395, 3, 410},
      {3, 410, 3, 395},    {639, -4, 639, 2},  {640, 0, 640, 9},  {-1, 0, -1, 9},
      {0, 400, 9, 400},    {0, -1, 9, -1},
  };
  for (const Case& c : cases) {
    GCls(*g_);
    DrawLine(*g_, c.x1, c.y1, c.x2, c.y2, 0x1C);
    Pixels want;
    for (int y = std::min(c.y1, c.y2); y <= std::max(c.y1, c.y2); ++y)
      for (int x = std::min(c.x1, c.x2); x <= std::max(c.x1, c.x2); ++x)
        if (x >= 0 && x < kGfxWidth && y >= 0 && y < kGfxHeight) want.insert({x, y});
    EXPECT_EQ(Lit(), want) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    for (auto [x, y] : want) EXPECT_EQ(PixelAt(*g_, 0, x, y), 0x0C) << "the colour is held to four bits";
  }
}

TEST_F(GraphicsTest, BoxesHaveAnOutlineAndAFilledInside) {
  DrawBox(*g_, 10, 10, 13, 12, 1, 2);
  for (int y = 9; y <= 13; ++y)
    for (int x = 9; x <= 14; ++x) {
      bool inside = x >= 10 && x <= 13 && y >= 10 && y <= 12;
      bool edge = inside && (x == 10 || x == 13 || y == 10 || y == 12);
      EXPECT_EQ(PixelAt(*g_, 0, x, y), edge ? 1 : inside ? 2 : 0) << x << "," << y;
    }
  GCls(*g_);
  // Corners given the other way round, and the edges off the screen.
  DrawBox(*g_, 700, 500, 638, 398, 4, 6);
  EXPECT_EQ(PixelAt(*g_, 0, 638, 398), 4);
  EXPECT_EQ(PixelAt(*g_, 0, 639, 398), 4);
  EXPECT_EQ(PixelAt(*g_, 0, 638, 399), 4);
  EXPECT_EQ(PixelAt(*g_, 0, 639, 399), 6);  // inside: the far edges are off-screen
  EXPECT_EQ(Lit().size(), 4u);
  GCls(*g_);
  DrawBox(*g_, -50, -50, -1, 399, 4, 6);
  EXPECT_TRUE(Lit().empty());
}

TEST_F(GraphicsTest, PagesPaletteAndMode) {
  SetDrawPage(*g_, 1);
  DrawLine(*g_, 0, 0, 0, 0, 9);
  EXPECT_EQ(PixelAt(*g_, 1, 0, 0), 9);
  EXPECT_EQ(PixelAt(*g_, 0, 0, 0), 0);
  SetDrawPage(*g_, 0);
  DrawLine(*g_, 1, 0, 1, 0, 9);
  GCls(*g_);  // the drawing page only
  EXPECT_EQ(PixelAt(*g_, 0, 1, 0), 0);
  EXPECT_EQ(PixelAt(*g_, 1, 0, 0), 9);
  SetDisplayPage(*g_, 1);
  EXPECT_EQ(g_->displayPage, 1);
  uint32_t gen = g_->generation;
  SetPaletteEntry(*g_, 3, {15, 7, 0});
  SetPaletteEntry(*g_, 16, {1, 1, 1});  // no such entry
  EXPECT_EQ(g_->palette[3].g, 15);
  EXPECT_EQ(g_->palette[3].r, 7);
  EXPECT_NE(g_->generation, gen);
  GColor1(*g_);
  EXPECT_TRUE(g_->analog16);
  SetColourMode(*g_, false);
  EXPECT_FALSE(g_->analog16);
}

}  // namespace
// Two pixels share a byte: a run that starts or ends on either half of one
// leaves its neighbour's colour as it was.
TEST_F(GraphicsTest, RunsEndingInsideAPixelPairKeepTheNeighbour) {
  struct Case {
    int x1, x2;
  };
  const Case cases[] = {{3, 6}, {2, 7}, {3, 3}, {4, 4}, {1, 2}, {0, 639}, {5, 638}};
  for (const Case& c : cases) {
    GCls(*g_);
    DrawLine(*g_, 0, 9, 639, 9, 11);
    DrawLine(*g_, c.x1, 9, c.x2, 9, 6);
    for (int x = 0; x < kGfxWidth; ++x)
      ASSERT_EQ(PixelAt(*g_, 0, x, 9), x >= c.x1 && x <= c.x2 ? 6 : 11) << c.x1 << ".." << c.x2 << " at " << x;
    DrawLine(*g_, c.x1, 9, c.x1, 12, 3);  // down a column: one half of each byte
    EXPECT_EQ(PixelAt(*g_, 0, c.x1 ^ 1, 10), 0) << c.x1;
  }
}

// A page never drawn stays unwritten through clears; a drawn one is 0 again.
TEST_F(GraphicsTest, ClearingLeavesAnUndrawnPageAlone) {
  SetDrawPage(*g_, 1);
  DrawBox(*g_, 10, 10, 20, 20, 4, 5);
  EXPECT_TRUE(g_->drawn[1]);
  EXPECT_FALSE(g_->drawn[0]);
  GCls(*g_);
  EXPECT_FALSE(g_->drawn[1]);
  EXPECT_TRUE(Lit(1).empty());
  DrawLine(*g_, 0, 0, 5, 0, 2);
  ClearPages(*g_);
  EXPECT_TRUE(Lit(1).empty());
}

}  // namespace qk

// The graphic panels, pixel for pixel.
#include "screen/panels.h"

#include <vector>

#include "screen/menu_text.h"
#include "tests/support/screen_fixture.h"

namespace qk::test {
namespace {

using Page = std::vector<uint8_t>;
using std::string;

// The expected page, painted one pixel at a time from the shapes' rules.
struct Painter {
  // Stays the first member because the tests write Painter{mode == 0}, which sets this and leaves
  // px to its initialiser.
  bool flat;
  // One colour number per pixel, row after row. Pixels that no shape covers stay 0, so a stray dot
  // on the real page shows up as a difference.
  Page px = Page(kGfxWidth * kGfxHeight, 0);
  // There is no bounds check, so every shape must lie inside the page.
  void Set(int x, int y, uint8_t c) { px[static_cast<size_t>(y) * kGfxWidth + x] = c; }
  void Box(int x1, int y1, int x2, int y2, uint8_t outline, uint8_t fill) {
    // Both corners are inclusive: a box from 10 to 14 is five pixels wide.
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) Set(x, y, (x == x1 || x == x2 || y == y1 || y == y2) ? outline : fill);
  }
  void Raised(int x1, int y1, int x2, int y2, uint8_t fill, uint8_t hl) {
    Box(x1, y1, x2, y2, flat ? hl : 0, fill);
    // The highlight stops one pixel short of x2 and y2, so in the 3-D style the top right and
    // bottom left corners keep the black outline.
    for (int x = x1; x < x2; ++x) Set(x, y1, hl);
    for (int y = y1; y < y2; ++y) Set(x1, y, hl);
  }
  void Sunken(int x1, int y1, int x2, int y2) {
    Box(x1, y1, x2, y2, 4, 3);
    // Unlike the raised bevel, the shade runs through to both far corners, so these loops include
    // x2 and y2.
    for (int x = x1; x <= x2; ++x) Set(x, y1, flat ? 4 : 0);
    for (int y = y1; y <= y2; ++y) Set(x1, y, flat ? 4 : 0);
  }
  void MainPanel(bool itemArea = true) {
    // The area reaches down to y 352, which is also the first line of the bottom bar. It has to be
    // painted first so that the bar wins that line.
    if (itemArea) Box(0, 32, 639, 352, 7, 7);
    Raised(0, 0, 639, 31, 1, 2);
    Sunken(290, 1, 634, 15);
    Sunken(290, 17, 340, 31);
    Raised(0, 352, 639, 383, 12, 13);
    for (auto [a, b] : {std::pair{10, 46}, {90, 142}, {186, 310}, {386, 430}, {474, 518}, {562, 606}})
      Raised(a, 353, b, 367, 10, 11);
    for (auto [a, b] : {std::pair{74, 94}, {122, 142}, {178, 198}, {234, 254}, {298, 350}, {394, 454},
                        {498, 526}, {570, 606}})
      Raised(a, 369, b, 383, 10, 11);
  }
  void PlainPanel() {
    Raised(0, 0, 639, 31, 1, 2);
    for (int k = 2; k <= 24; ++k) Raised(0, 16 * k, 639, 16 * k + 15, 7, 8);
  }
  void ItemButtons() {
    // Text row r covers y 16 * r to 16 * r + 15, so rows 2 to 21 fill y 32 to 351.
    for (int r = 2; r <= 21; ++r) Raised(0, 16 * r, 40, 16 * r + 15, 5, 6);
    for (int r = 2; r <= 21; ++r) Raised(41, 16 * r, 639, 16 * r + 15, 7, 8);
  }
  void PageButtons() {
    for (auto [a, b] : kButtons) Raised(a, 384, b, 399, 14, 11);
    // Fills the gap that the table below leaves between the fifth button, ending at 315, and the
    // sixth, starting at 324.
    Raised(316, 384, 323, 399, 0, 0);
  }
  static constexpr std::pair<int, int> kButtons[10] = {{0, 59},    {60, 123},  {124, 187}, {188, 251},
                                                       {252, 315}, {324, 387}, {388, 451}, {452, 515},
                                                       {516, 579}, {580, 639}};
};

struct Panels : ScreenTest {
  // Unpacks a page into the same one-byte-per-pixel layout as Painter::px, so that the two can be
  // compared index by index.
  Page Actual(int page) const {
    Page out(static_cast<size_t>(kGfxWidth) * kGfxHeight);
    for (int y = 0; y < kGfxHeight; ++y) UnpackRow(p.m.gfx, page, y, &out[static_cast<size_t>(y) * kGfxWidth]);
    return out;
  }
  // The first pixel that differs, for a readable failure.
  ::testing::AssertionResult Same(const Painter& want, int page) const {
    Page got = Actual(page);
    // Index i turns back into a position by remainder and quotient: with a width of 640, i = 1290
    // is pixel (10, 2). The colours are cast to int so that they print as numbers, not characters.
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want.px[i])
        return ::testing::AssertionFailure() << "page " << page << " pixel (" << i % kGfxWidth << ", "
                                             << i / kGfxWidth << ") is " << int(got[i]) << ", wants "
                                             << int(want.px[i]);
    return ::testing::AssertionSuccess();
  }
  void StartScreen() {
    // Goes first, since it paints the item area that the buttons lie on. It also leaves page 0 as
    // the draw page, so the calls below never touch the plain panel on page 1.
    PrepareGraphics(p);
    DrawLabelButtons(p);
    DrawTitleBands(p);
    DrawPageButtons(p);
  }
};

TEST_F(Panels, RaisedBoxInBothStyles) {
  // 3-D: the outline black, the bevel on top and left short of the far corners.
  p.settings.colourMode = 1;
  RaisedBox(p, 10, 20, 14, 23, 5, 6);
  const char* want3d[] = {"66660", "65550", "65550", "00000"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(10 + x, 20 + y), want3d[y][x] - '0') << x << "," << y;
  // The neighbours just outside the left, right and top edges must stay untouched.
  EXPECT_EQ(Px(9, 20), 0);
  EXPECT_EQ(Px(15, 23), 0);
  EXPECT_EQ(Px(10, 19), 0);
  // Flat: the whole outline in the highlight colour.
  p.settings.colourMode = 0;
  // Drawn over the 3-D box without clearing: outline and fill together repaint each of its pixels.
  RaisedBox(p, 10, 20, 14, 23, 5, 6);
  const char* wantFlat[] = {"66666", "65556", "65556", "66666"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(10 + x, 20 + y), wantFlat[y][x] - '0') << x << "," << y;
}

TEST_F(Panels, SunkenFieldInBothStyles) {
  p.settings.colourMode = 1;
  SunkenField(p, 10, 20, 14, 23);
  // The dark shade takes the whole top and left sides; edge colour 4 is left on the right and
  // bottom, short of the shaded corners.
  const char* want3d[] = {"00000", "03334", "03334", "04444"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(10 + x, 20 + y), want3d[y][x] - '0') << x << "," << y;
  p.settings.colourMode = 0;
  SunkenField(p, 10, 20, 14, 23);
  const char* wantFlat[] = {"44444", "43334", "43334", "44444"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(10 + x, 20 + y), wantFlat[y][x] - '0') << x << "," << y;
}

TEST_F(Panels, StartScreenPixelForPixel) {
  // Mode 2 is included because only mode 0 is flat: it must draw the same black outlines as mode
  // 1.
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    ProgramReset(p);
    DefaultSettings(p.settings);
    p.settings.colourMode = static_cast<uint16_t>(mode);
    StartScreen();
    Painter main{mode == 0};
    main.MainPanel();
    main.ItemButtons();
    main.PageButtons();
    EXPECT_TRUE(Same(main, 0));
    Painter plain{mode == 0};
    plain.PlainPanel();
    EXPECT_TRUE(Same(plain, 1));
    // The page 1 panel is drawn by switching the draw page, so this checks that it was switched
    // back.
    EXPECT_EQ(p.m.gfx.drawPage, 0);
    EXPECT_EQ(p.m.gfx.displayPage, 0);
  }
}

TEST_F(Panels, SpacerBetweenPageButtonsIsBlack) {
  for (int mode : {0, 1}) {
    p.settings.colourMode = static_cast<uint16_t>(mode);
    DrawPageButtons(p);
    EXPECT_TRUE(AllPx(316, 384, 323, 399, 0)) << mode;
    // x 315 is the right edge of the fifth button: highlight colour in the flat style, black
    // outline otherwise. x 324 is the left edge of the sixth, which has the highlight in both.
    EXPECT_EQ(Px(315, 390), mode == 0 ? 11 : 0);
    EXPECT_EQ(Px(324, 390), 11);
    EXPECT_EQ(Px(330, 390), 14);
  }
}

TEST_F(Panels, PaletteAndColourModes) {
  for (int mode : {1, 2, 0}) {
    SCOPED_TRACE(mode);
    ProgramReset(p);
    DefaultSettings(p.settings);
    // Entries 9 and 12 lie above the first eight, so only mode 1 may load them.
    p.settings.palette[9] = {0, 9, 3};
    p.settings.palette[12] = {1, 2, 3};
    // A copy taken before the call, to show that modes 0 and 2 leave entries 8 to 15 as they were.
    GraphicsPlane before = p.m.gfx;
    p.settings.colourMode = static_cast<uint16_t>(mode);
    PrepareGraphics(p);
    EXPECT_EQ(p.m.gfx.analog16, mode == 1);
    for (int i = 0; i < 16; ++i) {
      const PaletteEntry& got = p.m.gfx.palette[i];
      const PaletteEntry& want = (mode == 1 || i < 8) ? p.settings.palette[i] : before.palette[i];
      EXPECT_TRUE(got.g == want.g && got.r == want.r && got.b == want.b) << "entry " << i;
    }
    // Black outlines in every mode but 0.
    EXPECT_EQ(Px(639, 20), mode == 0 ? 2 : 0);
  }
}

TEST_F(Panels, BottomBarWaitsForTheRetrace) {
  struct Seen {
    int presents = 0;
    // 99 is outside the colour range 0 to 15, so the checks fail if the hook never runs.
    uint8_t bar = 99, title = 99;
  } seen;
  p.m.host.ctx = &seen;
  p.m.host.present = [](void* ctx, Machine& m) {
    auto* s = static_cast<Seen*>(ctx);
    // Only the first call takes samples; later ones would just raise the count and fail the check
    // for exactly one.
    if (s->presents++ == 0) {
      s->bar = PixelAt(m.gfx, 0, 5, 360);
      s->title = PixelAt(m.gfx, 0, 5, 20);
    }
  };
  DrawMainPanel(p);
  EXPECT_EQ(seen.presents, 1);
  EXPECT_EQ(seen.title, 1);  // the title bar is up
  EXPECT_EQ(seen.bar, 0);    // the bottom bar is not yet
  EXPECT_EQ(Px(5, 360), 12);
}

TEST_F(Panels, CustomisingKeepsTheItemArea) {
  StartScreen();
  Page before = Actual(0);
  p.disp.customising = true;
  // y 64 to 111 is exactly rows 4 to 6, the bands that DrawTitleBands skips while customising is
  // set.
  DrawBox(p.m.gfx, 100, 64, 200, 111, 15, 15);  // text of the customisation screen, say
  Page marked = Actual(0);
  DrawMainPanel(p);
  DrawTitleBands(p);
  // Neither the item area nor the bands of rows 4 to 6 were painted over.
  EXPECT_EQ(Actual(0), marked);
  // Paints the three bands in full although customising is still set, which wipes out the marker
  // box.
  RestoreCustomBands(p);
  EXPECT_EQ(Actual(0), before);
}

TEST_F(Panels, SelectedRowHighlightAndRestore) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    ProgramReset(p);
    DefaultSettings(p.settings);
    // Gives every cell a known attribute, so that changes outside the selected row can be seen.
    ClearText(p.m.text, ' ', 0x03);
    p.settings.colourMode = static_cast<uint16_t>(mode);
    StartScreen();
    p.sel.currentRow = 5;
    Painter want{mode == 0};
    want.MainPanel();
    want.ItemButtons();
    want.PageButtons();

    HighlightRow(p, true);
    Painter lit = want;
    // Row 5 starts at y 5 * 16 = 80. Fill and highlight are both 9, but in the 3-D style the right
    // and bottom edges still come out black.
    lit.Raised(0, 80, 40, 95, 9, 9);
    lit.Raised(41, 80, 639, 95, 9, 9);
    EXPECT_TRUE(Same(lit, 0));
    // Cells 0 to 4 belong to the label; the rest of the row takes the title attribute.
    EXPECT_EQ(Attrs(5), AttrRow(0xE9).Paint(0, 4, 0xCD).a);
    EXPECT_EQ(Attrs(4), AttrRow(0x03).a);

    RestoreRow(p, false);  // the label part alone
    Painter half = want;
    half.Raised(41, 80, 639, 95, 9, 9);
    EXPECT_TRUE(Same(half, 0));
    EXPECT_EQ(Attrs(5), AttrRow(0xE9).Paint(0, 4, 0xA1).a);

    RestoreTitleBand(p);
    EXPECT_TRUE(Same(want, 0));
    EXPECT_EQ(Attrs(5), AttrRow(0xE1).Paint(0, 4, 0xA1).a);

    // Lights the title alone, which must give the same picture as restoring only the label did.
    HighlightTitleBand(p);
    EXPECT_TRUE(Same(half, 0));
    RestoreRow(p, true);
    EXPECT_TRUE(Same(want, 0));

    HighlightFirstBand(p);
    Painter first = want;
    // Row 2 is painted although the current row is 5: the first band does not follow the
    // selection.
    first.Raised(41, 32, 639, 47, 9, 9);
    EXPECT_TRUE(Same(first, 0));
    EXPECT_EQ(Attrs(2), AttrRow(0x03).a);  // graphics only
    RestoreFirstBand(p);
    EXPECT_TRUE(Same(want, 0));
  }
}

TEST_F(Panels, RowOperationsOutsideTheItemRowsDrawNothing) {
  StartScreen();
  Page before = Actual(0);
  // Rows on both sides of the range 2 to 21, plus values that would land far off the page if they
  // were drawn.
  for (int row : {0, 1, 22, 24, -3, 400}) {
    p.sel.currentRow = row;
    HighlightRow(p, true);
    RestoreRow(p, true);
    HighlightTitleBand(p);
  }
  EXPECT_EQ(Actual(0), before);
}

TEST_F(Panels, PageTabs) {
  StartScreen();
  ClearText(p.m.text, ' ', 0x03);
  p.sel.previousPage = 0;
  p.sel.currentPage = 0;
  ShowPageTabs(p);
  p.sel.previousPage = 0;
  p.sel.currentPage = 6;
  ShowPageTabs(p);
  Painter want{false};
  want.MainPanel();
  want.ItemButtons();
  want.PageButtons();
  want.Raised(388, 384, 451, 399, 9, 9);
  EXPECT_TRUE(Same(want, 0));
  EXPECT_EQ(Attrs(24), AttrRow(0x03).Paint(0, 6, 0xA5).Paint(49, 55, 0xC5).a);

  // The same page again keeps its tab lit; a page past the last lights the
  // last tab.
  p.sel.previousPage = 6;
  ShowPageTabs(p);
  EXPECT_TRUE(Same(want, 0));
  EXPECT_EQ(Attrs(24).substr(49, 7), string(7, '\xC5'));
  // The previous page is still 6, so that tab goes dark while the last one lights up.
  p.sel.currentPage = 12;
  ShowPageTabs(p);
  Painter last = want;
  last.Raised(388, 384, 451, 399, 14, 11);
  last.Raised(580, 384, 639, 399, 9, 9);
  EXPECT_TRUE(Same(last, 0));
  EXPECT_EQ(Attrs(24), AttrRow(0x03).Paint(0, 6, 0xA5).Paint(49, 55, 0xA5).Paint(73, 79, 0xC5).a);
}

TEST_F(Panels, DrawingBracketWhileAMouseIsInUse) {
  int buttons = 0;
  p.m.mouse.present = true;
  p.m.mouse.buttonsCount = 2;
  MouseReset(p.m, &buttons);
  p.sel.currentRow = 7;
  struct Case {
    const char* name;
    int mouseInUse, pointerRow;
    void (*op)(Program&);
    // The drawing bracket alone costs 4 mouse calls; a hide and a show make it 6. They come only
    // when the operation passes its row and the pointer is on that row or the one above.
    uint32_t calls;
  } cases[] = {
      {"tabs", 1, 7, ShowPageTabs, 4},
      {"main panel", 1, 7, DrawMainPanel, 4},
      {"first band", 1, 2, HighlightFirstBand, 4},
      {"row, pointer on it", 1, 7, [](Program& q) { HighlightRow(q, true); }, 6},
      {"row, pointer above it", 1, 6, [](Program& q) { RestoreRow(q, false); }, 6},
      {"row, pointer below it", 1, 8, [](Program& q) { RestoreRow(q, true); }, 4},
      {"title band, pointer on it", 1, 7, HighlightTitleBand, 6},
      {"no mouse", 0, 7, [](Program& q) { HighlightRow(q, true); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.ptr.mouseInUse = static_cast<uint16_t>(c.mouseInUse);
    p.ptr.pointerRow = c.pointerRow;
    uint32_t calls = p.m.mouse.calls;
    int shown = p.m.mouse.shownCounter;
    c.op(p);
    EXPECT_EQ(p.m.mouse.calls - calls, c.calls);
    // Each hide must be matched by a show, or the pointer would stay hidden after drawing.
    EXPECT_EQ(p.m.mouse.shownCounter, shown);
    if (c.mouseInUse) {
      EXPECT_EQ(p.m.mouse.drawingFlag, 1);
    }
  }
}

TEST_F(Panels, InitAndClear) {
  ClearText(p.m.text, 'x', 0x03);
  InitGraphics(p);
  EXPECT_TRUE(p.m.gfx.lioReady);
  EXPECT_TRUE(p.m.gfx.analog16);
  EXPECT_EQ(Text(0, 0, 1), " ");  // the screen was cleared
  StartScreen();
  // Starts from page 1 so that the final check for page 0 proves that ClearBothPages switched
  // back.
  SetDrawPage(p.m.gfx, 1);
  ClearBothPages(p);
  EXPECT_TRUE(AllPx(0, 0, 639, 399, 0, 0));
  EXPECT_TRUE(AllPx(0, 0, 639, 399, 0, 1));
  EXPECT_EQ(p.m.gfx.drawPage, 0);
}

// Start-up's drawing of the whole screen, text and both pages, for a full
// page of items: the menu text on top of the panels.
TEST_F(Panels, FullStartScreen) {
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) {
    char l[64];
    std::snprintf(l, sizeof l, "/%03d    A title of item %d", i + 1, i);
    lines.push_back(l);
  }
  SetLibrary(lines);
  p.sel.currentRow = 2;
  StartScreen();
  RedrawMenuText(p);
  DrawItemRows(p);
  Painter want{false};
  want.MainPanel();
  want.ItemButtons();
  want.PageButtons();
  // The selected row and the first page's tab are expected lit although StartScreen lights
  // neither; the text drawing calls do that.
  want.Raised(0, 32, 40, 47, 9, 9);
  want.Raised(41, 32, 639, 47, 9, 9);
  want.Raised(0, 384, 59, 399, 9, 9);
  EXPECT_TRUE(Same(want, 0));
  // Row 21 holds the twentieth item, i = 19. The slash and the blanks are stored as zero cells,
  // built by count because a string literal would end at the first zero.
  EXPECT_EQ(Text(21, 0, 29), std::string(1, '\0') + "020" + std::string(7, '\0') + "A title of item 19");
}

}  // namespace
}  // namespace qk::test

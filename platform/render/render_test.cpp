/*
 * Checks the screen compositor pixel by pixel against known glyph bitmaps and palette colours,
 * then the PNG writer, the mouse pointer and the late loading of the render module. RenderTest
 * puts cells, attributes and graphics straight into a Machine, composes into an RGB buffer and
 * compares whole 8 x 16 cells, so a stray dot in a checked cell fails as surely as a missing one.
 * PointerTest needs no Machine: it lays a pointer over a plain background and counts the changed
 * pixels. The RenderLoading tests do their work in child processes, because loaded modules and
 * environment variables would otherwise carry over from one test to another.
 */
#include "platform/render/render.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifdef QK_HAVE_RENDER
#include <png.h>
#endif

#include "platform/machine.h"
#include "platform/sjis.h"
#include "tests/support/require.h"
#include "tests/support/temp_dir.h"

namespace qk {
namespace {

// Dots of the fonts' glyphs as the font package draws them: "A" from
// shnm8x16r and "あ" (JIS 2422h) from shnmk16.
constexpr const char* kGlyphA[16] = {
    "........", "...#....", "...#....", "..#.#...", "..#.#...", "..#.#...", ".#...#..", ".#...#..",
    ".#...#..", ".#####..", "#.....#.", "#.....#.", "#.....#.", "#.....#.", "........", "........",
};
// Sixteen columns wide: columns 0 to 7 are the left cell's half and 8 to 15 the right cell's,
// chosen by ExpectCell's firstColumn.
constexpr const char* kGlyphA2422[16] = {
    "......#.........", "......#.........", "......#..##.....", "...######.......",
    "......#.........", "......#..#......", "......######....", ".....#...#..#...",
    "....##...#...#..", "...#.#..#.....#.", "..#..#..#.....#.", "..#...##......#.",
    "..#..#.#.....#..", "...##......##...", ".........##.....", "................",
};

struct Px {
  uint8_t r, g, b;
  bool operator==(const Px&) const = default;
};

// Lets a failed comparison print the colour; without the int casts the uint8_t channels would
// print as raw characters.
std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << ")";
}

constexpr Px kWhite{255, 255, 255};
constexpr Px kYellow{255, 255, 0};
constexpr Px kCyan{0, 255, 255};
constexpr Px kRed9{255, 0, 0};    // palette entry 9 below: G 0, R 15, B 0
// A 4-bit level widens to 8 bits by a factor of 17, so level 6 gives 6 * 17 = 102 and level 15
// gives 255.
constexpr Px kNavy7{0, 0, 102};   // entry 7: G 0, R 0, B 6
constexpr Px kPurple1{0, 119, 119};  // entry 1: G 7, R 0, B 7 (green and blue)

// An empty QK_FONT_DIR counts as unset. Both the single-byte and the two-byte font must exist;
// only their presence is checked, not what they hold.
bool FontsInstalled() {
  const char* dir = std::getenv("QK_FONT_DIR");
  std::string d = dir != nullptr && dir[0] != '\0' ? dir : "/usr/share/fonts/X11/misc";
  struct stat st;
  return stat((d + "/shnm8x16r.pcf.gz").c_str(), &st) == 0 && stat((d + "/shnmk16.pcf.gz").c_str(), &st) == 0;
}

// Starts each test from a screen of blank white text over graphics colour 7, so whatever a test
// adds stands out against kNavy7.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef QK_HAVE_RENDER
    QK_REQUIRE(false, "the render module (FreeType, libpng)", "libfreetype-dev libpng-dev");
#endif
    QK_REQUIRE(FontsInstalled(), "the Shinonome fonts", "xfonts-shinonome");
    m = std::make_unique<Machine>();
    // Palette entry 9 is out of reach in 8-colour mode, so the tests that fill with colour 9 rely
    // on this.
    m->gfx.analog16 = true;
    // Entries are in the order green, red, blue, unlike Px: {0, 15, 0} for entry 9 is pure red.
    m->gfx.palette[1] = {7, 0, 7};
    m->gfx.palette[7] = {0, 0, 6};
    m->gfx.palette[9] = {0, 15, 0};
    m->gfx.palette[15] = {15, 15, 15};
    FillPage(0, 7);
    for (int i = 0; i < kCells; ++i) {
      m->text.ch[i] = 0x20;
      m->text.attr[i] = kAttrWhite;
    }
    // No expected colour has a channel of AAh, so a pixel the compositor fails to write cannot
    // pass for a right one.
    rgb.assign(kScreenRgbBytes, 0xAA);
  }

  void FillPage(int page, uint8_t colour) {
    for (int y = 0; y < kGfxHeight; ++y)
      for (int x = 0; x < kGfxWidth; ++x) SetPixel(m->gfx, page, x, y, colour);
  }
  void Cell(int col, int row, uint16_t ch, uint8_t attr) {
    m->text.ch[CellIndex(col, row)] = ch;
    m->text.attr[CellIndex(col, row)] = attr;
  }
  // A failed ASSERT returns only from this helper, and the calling test goes on with whatever the
  // buffer then holds. RenderFailure supplies the reason in the message.
  void Compose(bool blinkOn = true) { ASSERT_TRUE(ComposeScreen(*m, rgb.data(), blinkOn)) << RenderFailure(); }
  // Three bytes a pixel, row by row: (639, 399) starts at (399 * 640 + 639) * 3 = 767997, the last
  // three bytes of the 768000.
  Px At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * kGfxWidth + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // Every dot of the cell: `on` where the pattern has '#', else `off`.
  void ExpectCell(int col, int row, const char* const* pattern, int firstColumn, Px on, Px off) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool dot = pattern[y][firstColumn + x] == '#';
        // The first wrong dot ends the check of this cell, so a shifted glyph gives one message
        // and not up to 128.
        ASSERT_EQ(At(col * 8 + x, row * 16 + y), dot ? on : off) << "cell " << col << "," << row << " dot " << x << "," << y;
      }
    }
  }
  // With the same colour for lit and unlit dots the pattern has no effect; it is there only so
  // that ExpectCell can do the walk.
  void ExpectSolidCell(int col, int row, Px c) {
    static const char* const blank[16] = {"........", "........", "........", "........", "........", "........",
                                          "........", "........", "........", "........", "........", "........",
                                          "........", "........", "........", "........"};
    ExpectCell(col, row, blank, 0, c, c);
  }

  std::unique_ptr<Machine> m;
  std::vector<uint8_t> rgb;
};

TEST_F(RenderTest, SingleByteGlyphIsTheFontsBitmapOverGraphics) {
  Cell(3, 2, 'A', kAttrWhite);
  Compose();
  // Cell (3, 2) covers x 24 to 31 and y 32 to 47; the three neighbours checked next catch a glyph
  // drawn outside that box.
  ExpectCell(3, 2, kGlyphA, 0, kWhite, kNavy7);
  // Blanks (20h) and the neighbours show only the graphics.
  ExpectSolidCell(2, 2, kNavy7);
  ExpectSolidCell(4, 2, kNavy7);
  ExpectSolidCell(3, 1, kNavy7);
}

TEST_F(RenderTest, TwoByteCharacterSpansTwoCellsEachWithItsOwnAttribute) {
  // "あ" is JIS 24h 22h: left half (24h - 20h, 22h), right half with bit 7.
  Cell(10, 5, 0x2204, kAttrWhite);
  // Low byte 84h is the left half's 04h with bit 7 set. The different colour shows that the right
  // half follows its own cell's attribute and not the left one's.
  Cell(11, 5, 0x2284, 0xC1);  // yellow
  Compose();
  ExpectCell(10, 5, kGlyphA2422, 0, kWhite, kNavy7);
  ExpectCell(11, 5, kGlyphA2422, 8, kYellow, kNavy7);
  ExpectSolidCell(12, 5, kNavy7);
}

TEST_F(RenderTest, TextWrittenThroughTheTextPlaneShowsItsGlyphs) {
  constexpr auto kText = Sjis(u8"あA");
  // The text is three bytes, 82h A0h 41h, and takes three cells: two for the kana and one for the
  // letter. That is why the attribute fill also covers 3.
  PutText(m->text, 40, 20, kText.data(), static_cast<int>(kText.size()), 3);
  FillAttr(m->text, 40, 20, 0xC1, 3);
  Compose();
  ExpectCell(40, 20, kGlyphA2422, 0, kYellow, kNavy7);
  ExpectCell(41, 20, kGlyphA2422, 8, kYellow, kNavy7);
  ExpectCell(42, 20, kGlyphA, 0, kYellow, kNavy7);
}

// The PC-98's 5Ch and 7Eh are a yen sign and an overline; the ASCII cells
// a command's output writes show a backslash and a tilde.
TEST_F(RenderTest, AsciiCellsShowBackslashAndTildeWhereThePc98ShowsYenAndOverline) {
  // The codes are paired: the plain cell first, then the same code with kAsciiGlyphCell set, so
  // each pair differs by that flag alone.
  Cell(0, 0, 0x5C, kAttrWhite);
  Cell(1, 0, kAsciiGlyphCell | 0x5C, kAttrWhite);
  Cell(2, 0, 0x7E, kAttrWhite);
  Cell(3, 0, kAsciiGlyphCell | 0x7E, kAttrWhite);
  Compose();
  // Per dot row of a cell: the leftmost lit dot (-1 none).
  auto leftmost = [&](int col) {
    std::vector<int> rows;
    for (int y = 0; y < 16; ++y) {
      int first = -1;
      // Runs from right to left, so the last assignment that takes effect is the leftmost lit dot.
      for (int x = 7; x >= 0; --x)
        if (At(col * 8 + x, y) == kWhite) first = x;
      // Rows without a lit dot are dropped: the result is indexed by lit row, not by dot row, and
      // an empty result means an empty cell.
      if (first >= 0) rows.push_back(first);
    }
    return rows;
  };
  auto yen = leftmost(0), backslash = leftmost(1), overline = leftmost(2), tilde = leftmost(3);
  // Also keeps front() and back() below from being called on an empty vector.
  ASSERT_GE(backslash.size(), 4u);
  // The lowest lit row must start at least 4 dots to the right of the topmost one. The shapes are
  // compared loosely here, without a copy of the font's bitmaps.
  EXPECT_LT(backslash.front() + 3, backslash.back()) << "a backslash runs down to the right";
  EXPECT_NE(yen, backslash);
  ASSERT_FALSE(tilde.empty());
  EXPECT_GE(tilde.size(), 2u) << "a tilde is no single line";
  EXPECT_NE(overline, tilde);
}

TEST_F(RenderTest, CellsWithoutAGlyphDrawNothing) {
  Cell(0, 0, 0x0000, kAttrWhite);   // code 0
  Cell(1, 0, 0x2209, kAttrWhite);   // JIS 2922h: an empty row of the set
  Cell(2, 0, 0x0104, kAttrWhite);   // second byte out of range
  Cell(3, 0, 0x2260, kAttrWhite);   // first byte out of range (80h)
  Cell(4, 0, 0x00FF, kAttrWhite);   // a single-byte code the font lacks
  Compose();
  for (int col = 0; col < 5; ++col) ExpectSolidCell(col, 0, kNavy7);
}

// What the cell should look like. In the two inverse shapes the glyph's dots let the graphics
// through and the ground takes the text colour; kInverseNoRule has the underline cut out of the
// ground in the same way, as a row of graphics.
enum class Shape { kGlyph, kNothing, kInverse, kGlyphUnderlined, kInverseNoRule, kSolid };

struct AttrCase {
  const char* name;
  uint8_t attr;
  bool blinkOn;
  Shape shape;
  Px colour;
};

// The attribute bits as the cases use them: 80h green, 40h red, 20h blue, 08h underline, 04h
// reverse, 02h blink, 01h visible. So EDh is white, underlined, reversed and visible, while ECh
// lacks the visible bit and shows nothing at all, not even the reversed ground.
TEST_F(RenderTest, AttributesOverGraphicsColour9) {
  const AttrCase cases[] = {
      {"plain", 0xE1, true, Shape::kGlyph, kWhite},
      {"cyan", 0xA1, true, Shape::kGlyph, kCyan},
      {"hidden", 0xE0, true, Shape::kNothing, kWhite},
      {"hidden reverse underline", 0xEC, true, Shape::kNothing, kWhite},
      {"reverse", 0xE5, true, Shape::kInverse, kWhite},
      {"underline", 0xE9, true, Shape::kGlyphUnderlined, kWhite},
      {"reverse underline", 0xED, true, Shape::kInverseNoRule, kWhite},
      {"blink on phase", 0xE3, true, Shape::kGlyph, kWhite},
      {"blink off phase", 0xE3, false, Shape::kNothing, kWhite},
      {"plain in off phase", 0xE1, false, Shape::kGlyph, kWhite},
      {"blink reverse off phase", 0xC7, false, Shape::kSolid, kYellow},
  };
  // Red differs from every text colour in the table, so a dot that lets the graphics through
  // cannot be mistaken for text.
  FillPage(0, 9);
  for (const AttrCase& c : cases) {
    SCOPED_TRACE(c.name);
    Cell(20, 12, 'A', c.attr);
    Compose(c.blinkOn);
    const char* under[16];
    // The underline is the bottom dot row, which is empty in the glyph of "A"; the other rows stay
    // as the font draws them.
    for (int y = 0; y < 16; ++y) under[y] = y == 15 ? "########" : kGlyphA[y];
    switch (c.shape) {
      case Shape::kGlyph: ExpectCell(20, 12, kGlyphA, 0, c.colour, kRed9); break;
      case Shape::kNothing: ExpectSolidCell(20, 12, kRed9); break;
      case Shape::kInverse: ExpectCell(20, 12, kGlyphA, 0, kRed9, c.colour); break;
      case Shape::kGlyphUnderlined: ExpectCell(20, 12, under, 0, c.colour, kRed9); break;
      case Shape::kInverseNoRule: ExpectCell(20, 12, under, 0, kRed9, c.colour); break;
      // In the off phase blinking removes the glyph but not the reversal: C7h leaves a full yellow
      // cell where E3h, without the reverse bit, leaves only graphics.
      case Shape::kSolid: ExpectSolidCell(20, 12, c.colour); break;
    }
  }
}

// Both the space and code 0 have no dots, yet reversal still paints their ground: A5h is cyan,
// reversed and visible.
TEST_F(RenderTest, ReverseBlankIsASolidBar) {
  Cell(0, 0, 0x20, 0xA5);
  Cell(1, 0, 0x00, 0xA5);
  Compose();
  ExpectSolidCell(0, 0, kCyan);
  ExpectSolidCell(1, 0, kCyan);
}

struct GfxCase {
  const char* name;
  int displayPage;
  bool analog16;
  Px expected;
};

// In 8-colour mode the top bit of the palette number is ignored: 9 is 1001b and becomes 001b,
// entry 1, while 7 is unchanged.
TEST_F(RenderTest, GraphicsThroughPaletteModeAndDisplayPage) {
  // Page 0 holds colour 9 and page 1 colour 7.
  const GfxCase cases[] = {
      {"16 colours, page 0", 0, true, kRed9},
      {"16 colours, page 1", 1, true, kNavy7},
      {"8 colours: 9 shows as entry 1", 0, false, kPurple1},
      {"8 colours: 7 is itself", 1, false, kNavy7},
  };
  FillPage(0, 9);
  FillPage(1, 7);
  // Attribute 0 leaves the visible bit clear, so the text plane adds nothing and the sampled
  // pixels are graphics alone.
  for (int i = 0; i < kCells; ++i) m->text.attr[i] = 0;
  for (const GfxCase& c : cases) {
    SCOPED_TRACE(c.name);
    m->gfx.displayPage = c.displayPage;
    m->gfx.analog16 = c.analog16;
    Compose();
    EXPECT_EQ(At(0, 0), c.expected);
    EXPECT_EQ(At(639, 399), c.expected);
    EXPECT_EQ(At(320, 200), c.expected);
  }
}

TEST_F(RenderTest, PaletteLevelsSpreadOverFullRange) {
  // Levels 15, 1 and 8 become 255, 17 and 136, and the change from G, R, B to R, G, B order makes
  // the pixel (17, 255, 136). Three different levels are needed to expose swapped channels.
  m->gfx.palette[3] = {15, 1, 8};  // G, R, B
  SetPixel(m->gfx, 0, 200, 100, 3);
  // The fixture does not set entry 0, so the black expected here comes from the palette a new
  // Machine starts with.
  SetPixel(m->gfx, 0, 200, 101, 0);
  Compose();
  EXPECT_EQ(At(200, 100), (Px{17, 255, 136}));
  EXPECT_EQ(At(200, 101), (Px{0, 0, 0}));
}

TEST_F(RenderTest, CursorIsAWhiteUnderlineInTheOnPhase) {
  // The cursor is placed through the console state and not the text plane; it fills the two lowest
  // dot rows of its cell.
  m->con.cursorShown = true;
  m->con.col = 5;
  m->con.row = 7;
  const char* bar[16] = {"........", "........", "........", "........", "........", "........",
                         "........", "........", "........", "........", "........", "........",
                         "........", "........", "########", "########"};
  Compose(true);
  ExpectCell(5, 7, bar, 0, kWhite, kNavy7);
  Compose(false);
  ExpectSolidCell(5, 7, kNavy7);
  m->con.cursorShown = false;
  Compose(true);
  ExpectSolidCell(5, 7, kNavy7);
  // Off the plane: nothing drawn, nothing written out of bounds.
  m->con.cursorShown = true;
  // One past the last column and the last row of the 80 x 25 cells. Checking cell (79, 24)
  // afterwards also catches a cursor pulled back to the nearest cell.
  m->con.col = 80;
  m->con.row = 25;
  Compose(true);
  ExpectSolidCell(79, 24, kNavy7);
}

#ifdef QK_HAVE_RENDER
// A file that cannot be opened gives an empty vector, not an error, so callers must check the size
// before they compare two results.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST_F(RenderTest, PngIsDeterministicAndDecodesToTheComposedScreen) {
  Cell(0, 0, 'A', 0xE5);
  Cell(10, 5, 0x2204, kAttrWhite);
  Cell(11, 5, 0x2284, 0xC1);
  // Marks the very last pixel, so a lost or misplaced end of the picture shows up in the
  // comparison.
  SetPixel(m->gfx, 0, 639, 399, 9);
  const test::TempDir dir("qk_render");
  const std::string a = dir / "a.png", b = dir / "b.png";
  ASSERT_TRUE(WriteScreenPng(*m, a.c_str())) << RenderFailure();
  ASSERT_TRUE(WriteScreenPng(*m, b.c_str())) << RenderFailure();
  EXPECT_STREQ(RenderFailure(), "");
  const std::vector<uint8_t> bytesA = ReadFile(a), bytesB = ReadFile(b);
  // More than the 8 bytes of a PNG signature; without this, two unreadable files would compare as
  // equal.
  ASSERT_GT(bytesA.size(), 8u);
  EXPECT_EQ(bytesA, bytesB);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, a.c_str())) << image.message;
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 400u);
  // Until it is overwritten below, format describes the file itself, so this must come before the
  // request for RGB.
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, PNG_FORMAT_FLAG_COLOR);
  // PNG_IMAGE_SIZE depends on the format, so it has to be set before the buffer is sized: 640 *
  // 400 * 3 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) << image.message;
  // WriteScreenPng writes the on phase, so the reference must be composed in the same phase.
  Compose(true);
  EXPECT_TRUE(decoded == rgb) << "decoded PNG differs from the composed screen";
  // A screen composed by the caller is written byte for byte the same.
  const std::string c = dir / "c.png";
  ASSERT_TRUE(WriteRgbPng(rgb.data(), c.c_str())) << RenderFailure();
  EXPECT_EQ(ReadFile(c), bytesA);
  // No temporary file is left beside the picture.
  struct stat st;
  EXPECT_NE(stat((a + ".part").c_str(), &st), 0);
}

TEST_F(RenderTest, PngThatCannotBeWrittenFailsAndLeavesNothing) {
  const test::TempDir dir("qk_render");
  // The parent folders do not exist; the writer is expected to fail and not to create them.
  const std::string missing = dir / "no/such/folder/x.png";
  EXPECT_FALSE(WriteScreenPng(*m, missing.c_str()));
  EXPECT_STRNE(RenderFailure(), "");
  // A folder standing where the file should be stays a folder.
  const std::string folder = dir / "snap.png";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  EXPECT_FALSE(WriteScreenPng(*m, folder.c_str()));
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // A failed write must not leave its .part name behind either.
  EXPECT_NE(stat((folder + ".part").c_str(), &st), 0);
}
#endif

// --- The mouse pointer, drawn by the window over a composed screen ---

class PointerTest : public ::testing::Test {
 protected:
  // Also called by a test in mid-run to get a fresh driver and background, so the position and hot
  // spot have to be set after it.
  void SetUp() override {
    mouse = std::make_unique<MouseDriver>();
    mouse->present = true;
    mouse->shownCounter = 0;
    for (int r = 0; r < 16; ++r) {
      // AND of all ones with XOR of zero leaves the screen as it is: the pointer starts fully
      // transparent and the lines below add four dots.
      mouse->andMask[r] = 0xFFFF;
      mouse->xorMask[r] = 0x0000;
    }
    // Bit 15 is the leftmost dot. A clear AND bit blackens the pixel, and a set XOR bit then
    // inverts it, so both together give white.
    mouse->andMask[0] = 0x7FFF;  // dot (0, 0): black, then inverted to white
    mouse->xorMask[0] = 0x8000;
    mouse->andMask[1] = 0x7FFF;  // dot (0, 1): black
    mouse->xorMask[2] = 0x4000;  // dot (1, 2): inverted
    mouse->xorMask[15] = 0x0001; // dot (15, 15): inverted
    rgb.assign(kScreenRgbBytes, 0);
    for (size_t i = 0; i < rgb.size(); i += 3) {
      rgb[i] = 0x10;
      rgb[i + 1] = 0x20;
      rgb[i + 2] = 0x30;
    }
  }
  Px At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * kGfxWidth + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // Counts over the whole screen, so a dot drawn in an unexpected place is found without knowing
  // where to look.
  size_t Changed() const {
    size_t n = 0;
    for (int y = 0; y < kGfxHeight; ++y)
      for (int x = 0; x < kGfxWidth; ++x) n += At(x, y) != kBack;
    return n;
  }
  static constexpr Px kBack{0x10, 0x20, 0x30};
  // Each background channel XOR FFh: 10h becomes EFh, 20h DFh and 30h CFh.
  static constexpr Px kInverted{0xEF, 0xDF, 0xCF};
  std::unique_ptr<MouseDriver> mouse;
  std::vector<uint8_t> rgb;
};

TEST_F(PointerTest, MasksApplyAtTheHotSpot) {
  mouse->x = 100;
  mouse->y = 50;
  mouse->hotX = 1;
  mouse->hotY = 2;  // mask dot (1, 2) lands on (100, 50)
  // The mask's corner falls at (100 - 1, 50 - 2) = (99, 48), which puts mask dot (15, 15) at (114,
  // 63).
  DrawPointer(*mouse, rgb.data());
  EXPECT_EQ(At(99, 48), kWhite);
  EXPECT_EQ(At(99, 49), (Px{0, 0, 0}));
  EXPECT_EQ(At(100, 50), kInverted);
  EXPECT_EQ(At(114, 63), kInverted);
  EXPECT_EQ(Changed(), 4u);
}

TEST_F(PointerTest, HiddenOrAbsentPointerDrawsNothing) {
  mouse->x = 100;
  mouse->y = 50;
  // A counter of 0 shows the pointer and a negative one hides it. It goes back to 0 below, so that
  // the second half tests the absent driver alone.
  mouse->shownCounter = -1;
  DrawPointer(*mouse, rgb.data());
  EXPECT_EQ(Changed(), 0u);
  mouse->shownCounter = 0;
  mouse->present = false;
  DrawPointer(*mouse, rgb.data());
  EXPECT_EQ(Changed(), 0u);
}

TEST_F(PointerTest, ClippedAtEveryEdge) {
  // Only the dots inside the screen change; the sanitizer build catches a
  // write outside the buffer.
  mouse->x = 0;
  mouse->y = 0;
  mouse->hotX = 1;
  mouse->hotY = 2;
  // The mask's corner is at (-1, -2): dots (0, 0) and (0, 1) fall off the screen, while (1, 2)
  // lands on (0, 0) and (15, 15) on (14, 13).
  DrawPointer(*mouse, rgb.data());
  EXPECT_EQ(At(0, 0), kInverted);
  EXPECT_EQ(At(14, 13), kInverted);
  EXPECT_EQ(Changed(), 2u);
  SetUp();
  mouse->x = 639;
  mouse->y = 399;
  mouse->hotX = 0;
  mouse->hotY = 0;
  DrawPointer(*mouse, rgb.data());
  EXPECT_EQ(At(639, 399), kWhite);
  // With the corner at (639, 399), only mask dot (0, 0) is still on the screen.
  EXPECT_EQ(Changed(), 1u);
}

// --- Start-up cost: nothing of the module is loaded before it is needed ---

bool Mapped(const char* name) {
  // Linux lists a process's mapped files here, shared libraries among them. Any line containing
  // the name counts; if the list cannot be opened the answer is false.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

TEST(RenderLoading, ModuleLoadsOnlyWhenAScreenIsAskedFor) {
#ifndef QK_HAVE_RENDER
  QK_REQUIRE(false, "the render module (FreeType, libpng)", "libfreetype-dev libpng-dev");
#endif
  QK_REQUIRE(FontsInstalled(), "the Shinonome fonts", "xfonts-shinonome");
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process
  // The exit code tells which step failed: 1, the module or FreeType was mapped before any
  // drawing; 2, composing failed; 3, composing succeeded without both being mapped. _Exit ends the
  // child without running destructors or exit handlers.
  EXPECT_EXIT(
      {
        if (Mapped("libqkrender") || Mapped("libfreetype")) std::_Exit(1);
        auto m = std::make_unique<Machine>();
        std::vector<uint8_t> rgb(kScreenRgbBytes);
        if (!ComposeScreen(*m, rgb.data(), true)) std::_Exit(2);
        if (!Mapped("libqkrender") || !Mapped("libfreetype")) std::_Exit(3);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Requires neither the module nor the fonts, since the point is that both calls return false with
// a reason while the process lives on.
TEST(RenderLoading, MissingModuleIsReportedNotFatal) {
  // In a fresh process: the module folder names a place without it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The variable is set inside the child, so the parent and the tests after it keep their own
  // module folder.
  EXPECT_EXIT(
      {
        setenv("QK_MODULE_DIR", "/nonexistent-qk-modules", 1);
        auto m = std::make_unique<Machine>();
        std::vector<uint8_t> rgb(kScreenRgbBytes);
        if (ComposeScreen(*m, rgb.data(), true)) std::_Exit(1);
        if (WriteScreenPng(*m, "/tmp/qk_render_never.png")) std::_Exit(2);
        if (std::strstr(RenderFailure(), "render module") == nullptr) std::_Exit(3);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RenderLoading, MissingOrWrongFontsAreReported) {
#ifndef QK_HAVE_RENDER
  QK_REQUIRE(false, "the render module (FreeType, libpng)", "libfreetype-dev libpng-dev");
#endif
  QK_REQUIRE(FontsInstalled(), "the Shinonome fonts", "xfonts-shinonome");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The module itself loads here, so the reason has to name the font file. In the second child the
  // folder holds only the wrongly encoded font, and the reason must be its encoding, not the other
  // font's absence. That child deletes its folder before the checks on the outcome, because _Exit
  // would skip the cleanup.
  EXPECT_EXIT(
      {
        setenv("QK_FONT_DIR", "/nonexistent-qk-fonts", 1);
        auto m = std::make_unique<Machine>();
        std::vector<uint8_t> rgb(kScreenRgbBytes);
        if (ComposeScreen(*m, rgb.data(), true)) std::_Exit(1);
        if (std::strstr(RenderFailure(), "shnm8x16r") == nullptr) std::_Exit(2);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // A font in another encoding under the expected name would show wrong
  // characters for every code: it is refused.
  EXPECT_EXIT(
      {
        auto* dir = new test::TempDir("qk_fonts");  // removed below: the child ends with _Exit
        const std::string misc = "/usr/share/fonts/X11/misc/";
        const std::string fake = *dir / "shnm8x16r.pcf.gz";
        if (symlink((misc + "shnm8x16a.pcf.gz").c_str(), fake.c_str()) != 0) std::_Exit(5);
        setenv("QK_FONT_DIR", dir->path().c_str(), 1);
        auto m = std::make_unique<Machine>();
        std::vector<uint8_t> rgb(kScreenRgbBytes);
        const bool composed = ComposeScreen(*m, rgb.data(), true);
        delete dir;
        if (composed) std::_Exit(1);
        if (std::strstr(RenderFailure(), "JISX0201") == nullptr) std::_Exit(2);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qk

// The menu screen drawn from a library read and indexed as at start-up, so
// the setting lines reach the screen the way they do in a real pass.
#include <string>
#include <vector>

#include "library/loader.h"
#include "screen/menu_text.h"
#include "screen/panels.h"
#include "tests/support/screen_fixture.h"

namespace qk::test {
namespace {

using std::string;

struct LibraryScreen : ScreenTest {
  // A library of a resume record, the given setting lines, two page lines
  // and a page of items.
  void Load(const std::vector<string>& settings) {
    string text = "0101000000A0\r\n";
    for (const string& s : settings) text += s + "\r\n";
    text += "*Start\r\n*Tools\r\n";
    text += "/001    " + string(90, 'T') + "\r\necho one\r\n";
    text += S(Sjis(u8"/002    一覧")) + "\r\nDIR\r\n";
    text += "\x1A";
    LoadLibraryBytes(p, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    IndexLibrary(p);
    p.ptr.mouseInUse = 0;
    p.sel.currentRow = 2;
    PrepareGraphics(p);
    DrawLabelButtons(p);
    DrawTitleBands(p);
    DrawPageButtons(p);
    RedrawMenuText(p);
    DrawItemRows(p);
  }
};

TEST_F(LibraryScreen, WithoutSettingLinesTheDefaultsShow) {
  Load({});
  EXPECT_EQ(Text(24, 0, 7), "Tools  ");  // the second page line names page 1
  EXPECT_EQ(Attrs(2).substr(0, 6), "\xCD\xCD\xCD\xCD\xCD\xE9");
  EXPECT_EQ(Attrs(3).substr(0, 6), "\xA1\xA1\xA1\xA1\xA1\xE1");
  EXPECT_EQ(Text(2, 0, 12), string(1, '\0') + "001" + string(7, '\0') + "T");
  EXPECT_EQ(Text(2, 79, 1), "T");
  EXPECT_EQ(Text(3, 11, 4), S(Sjis(u8"一覧")));
  const PaletteEntry red = p.m.gfx.palette[9];
  EXPECT_TRUE(red.g == 0 && red.r == 15 && red.b == 0);
  EXPECT_EQ(Px(10, 40), 9);   // the selected label button
  EXPECT_EQ(Px(100, 40), 9);  // and its title band
  EXPECT_EQ(Px(10, 56), 5);
  EXPECT_EQ(Text(1, 57, 14), S(Sjis(u8"26-12-20（日）")));
}

TEST_F(LibraryScreen, LayoutLines) {
  struct Case {
    const char* line;
    int titleCol, cells;
  } cases[] = {
      {"#52 00", 1, 79},
      {"#52 20", 21, 59},
      {"#52 10", 11, 69},
      {"#52 12", 13, 67},
      {"#52 85", 80, 0},  // a column past the row's end leaves no title
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ProgramReset(p);
    ClearText(p.m.text, '.', 0x03);
    SetClock(2026, 12, 20, 2, 19, 58);
    Load({c.line});
    string row = Text(2);
    // The title's first cell and the last it fills, the rest cleared.
    size_t first = row.find('T'), last = row.rfind('T');
    if (c.cells == 0) {
      EXPECT_EQ(first, string::npos);
    } else {
      EXPECT_EQ(first, static_cast<size_t>(c.titleCol));
      EXPECT_EQ(last, static_cast<size_t>(c.titleCol + c.cells - 1));
    }
    if (c.titleCol > 3) {
      EXPECT_EQ(Text(3, 1, 3), "002");
    }
    if (c.cells >= 4) {
      EXPECT_EQ(Text(3, c.titleCol, 4), S(Sjis(u8"一覧")));
    }
  }
}

TEST_F(LibraryScreen, ClockLineZeroMovesDateAndTimeToRowZero) {
  for (const char* line : {"#51 00", "#51 01", "#51 99"}) {
    SCOPED_TRACE(line);
    ProgramReset(p);
    ClearText(p.m.text, '.', 0x03);
    SetClock(2005, 3, 6, 7, 8, 9);
    Load({line});
    int row = string(line) == "#51 00" ? 0 : 1;
    EXPECT_EQ(Text(row, 57, 14), S(Sjis(u8"05-03-06（日）")));
    EXPECT_EQ(Text(row, 71, 8), "07:08:09");
    EXPECT_EQ(Text(1 - row, 57, 22), string(22, '.'));
  }
}

TEST_F(LibraryScreen, ColourDigitNineGivesRed) {
  Load({"#06 9UR_ 0F0"});
  EXPECT_EQ(Attrs(2).substr(0, 5), string(5, '\x4D'));  // red, underline, reverse
}

TEST_F(LibraryScreen, EightColourModeKeepsBlackOutlines) {
  Load({"#50 02", "#05 7___ 123 456"});
  EXPECT_FALSE(p.m.gfx.analog16);
  const PaletteEntry e7 = p.m.gfx.palette[7];
  EXPECT_TRUE(e7.g == 1 && e7.r == 2 && e7.b == 3);
  EXPECT_EQ(Px(639, 20), 0);   // title bar outline
  EXPECT_EQ(Px(639, 56), 0);   // title band outline
  EXPECT_EQ(Px(41, 48), 8);    // title band bevel
}

}  // namespace
}  // namespace qk::test

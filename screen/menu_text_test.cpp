// The menu screen's text layer, cell by cell.
#include "screen/menu_text.h"

#include <algorithm>

#include "tests/support/screen_fixture.h"

namespace qk::test {
namespace {

using std::string;

// The expected texts are spelled out again here, not shared with menu_text.cpp, so a change of
// wording there has to be repeated in these constants.
const string kTitleText = S(Sjis(u8" ＱＫ  Ver 2.01              ﾗｲﾌﾞﾗﾘｰ    "));
const string kHelp1 = S(Sjis(u8"[ESC]終了 [ｽﾍﾟｰｽ]内容  f1..f10  ← → Pg        ↑↓ 選択 [ﾘﾀｰﾝ]実行 [XFER]編集"));
const string kHelp2 = S(Sjis(u8"Pg編集【[;]P0 [,]P11 [.]P12 [/]P  】 SHIFT Pg内  英数字 Pg外 [BS]画面 [CLR]番号"));
const string kShift = S(Sjis(u8"Pg呼込【[+]P0 [<]P11 [>]P12 [?]"));

// A row of cleared cells with texts put at columns.
struct Cells {
  string s = string(kCols, '\0');
  // Overwrites in place, so the row stays kCols long as long as col + t.size() does not pass
  // kCols. Column 80 with an empty text is still valid, which the layouts without a title rely on.
  Cells& At(int col, const string& t) {
    s.replace(static_cast<size_t>(col), t.size(), t);
    return *this;
  }
};

struct MenuText : ScreenTest {
  void SetUp() override {
    ScreenTest::SetUp();
    // Cells no field covers show up as dots in attribute 03h.
    ClearText(p.m.text, '.', 0x03);
  }
  // RedrawMenuText sets the attributes of the item rows and draws the frame; DrawItemRows then
  // adds the characters of the items.
  void DrawAll() {
    RedrawMenuText(p);
    DrawItemRows(p);
  }
};

TEST_F(MenuText, WholeScreenOfALibraryWithoutSettingLines) {
  SetLibrary({"/001    Editor", "vi %QKLIB%", S(Sjis(u8"/002    一覧")), "DIR /W",
              S(Sjis(u8"/ABC    \t　Tabbed\ttitle"))});
  const char* names[10] = {"Page1  ", "Page2  ", "Page3  ", "Page4  ", "Page5  ",
                           "Page6  ", "Page7  ", "Page8  ", "Page9  ", "Page10 "};
  for (int k = 0; k < 10; ++k) std::memcpy(p.pages.section[k + 1].name, names[k], 7);
  // Page k takes its name from section k + 1. Section 0 gets a name of its own, so an index off by
  // one would show "Zero" on row 24.
  std::memcpy(p.pages.section[0].name, "Zero   ", 7);
  p.sel.currentRow = 3;
  DrawAll();

  // Row 0: the title with the path over its trailing blanks.
  EXPECT_EQ(Text(0), kTitleText.substr(0, 37) + "A:\\MENU.LB" + string(33, '.'));
  // The ten bytes of the path take columns 37 to 46, over the last three cells of the 40-cell
  // title.
  EXPECT_EQ(Attrs(0), AttrRow(0xA5).Paint(37, 46, 0xE5).a);
  EXPECT_FALSE(p.m.con.cursorShown);
  EXPECT_FALSE(p.m.con.fkeyRowShown);

  // Row 1: capacity caption and figure, date and time.
  uint32_t room = 56594 - p.lib.fileSize;
  // Five digits and the terminating zero.
  char figure[6];
  std::snprintf(figure, sizeof figure, "%5u", room);
  // The widths add up to the row: 29 dots, 8 + 5 + 5 cells of capacity, 10 dots, 14 of date, 8 of
  // time and one last dot make 80.
  string row1 = string(29, '.') + S(Sjis(u8"残容量: ")) + figure + S(Sjis(u8" ﾊﾞｲﾄ")) + string(10, '.') +
                S(Sjis(u8"26-12-20（日）")) + "02:19:58" + ".";
  EXPECT_EQ(Text(1), row1);
  // Later spans paint over earlier ones: the figure at 37 to 41 lies inside the capacity span 29
  // to 46.
  EXPECT_EQ(Attrs(1), AttrRow(0x03).Paint(29, 46, 0xA5).Paint(37, 41, 0xE5).Paint(57, 78, 0xC1).a);

  // Rows 2 to 21: labels at 1-3, titles from column 11; the selected row lit.
  EXPECT_EQ(Text(2), Cells().At(1, "001").At(11, "Editor").s);
  EXPECT_EQ(Text(3), Cells().At(1, "002").At(11, S(Sjis(u8"一覧"))).s);
  // The tab and the full-width blank after the seven-byte label field are skipped, while the tab
  // inside the title is shown as one blank.
  EXPECT_EQ(Text(4), Cells().At(1, "ABC").At(11, "Tabbed title").s);
  for (int r = 5; r <= 21; ++r) EXPECT_EQ(Text(r), Cells().s) << "row " << r;
  for (int r = 2; r <= 21; ++r) {
    // currentRow is 3, so that row alone has the highlight colours, with the label cells 0 to 4
    // coloured apart from the title.
    AttrRow want = r == 3 ? AttrRow(0xE9).Paint(0, 4, 0xCD) : AttrRow(0xE1).Paint(0, 4, 0xA1);
    EXPECT_EQ(Attrs(r), want.a) << "row " << r;
  }

  // Rows 22 and 23: help texts from column 1 over their key-word spans.
  EXPECT_EQ(Text(22), "." + kHelp1);
  EXPECT_EQ(Attrs(22), AttrRow(0xE1)
                           .Paint(6, 10, 0xA1)
                           .Paint(18, 22, 0xA1)
                           .Paint(39, 47, 0xA1)
                           .Paint(54, 58, 0xA1)
                           .Paint(65, 69, 0xA1)
                           .Paint(76, 79, 0xA1)
                           .a);
  string help2 = kHelp2;
  // The text starts at column 1, so index 32 of the string is column 33, where the page number
  // goes. Page 0 is shown as " 1".
  help2.replace(32, 2, " 1");
  EXPECT_EQ(Text(23), "." + help2);
  EXPECT_EQ(Text(23, 32, 5), S(Sjis(u8"P 1】")));
  EXPECT_EQ(Attrs(23), AttrRow(0xE1)
                           .Paint(1, 8, 0xA1)
                           .Paint(12, 14, 0xA1)
                           .Paint(18, 21, 0xA1)
                           .Paint(25, 28, 0xA1)
                           .Paint(32, 36, 0xA1)
                           .Paint(44, 48, 0xA1)
                           .Paint(57, 61, 0xA1)
                           .Paint(66, 70, 0xA1)
                           .Paint(76, 79, 0xA1)
                           .a);

  // Row 24: the names of pages 1 to 10; the current page's in element 11.
  string row24(kCols, '.');
  AttrRow attr24(0x03);
  // The fields are 8 columns apart except between the fifth and sixth, where the step is 9. The
  // last one ends at column 79.
  const int cols[10] = {0, 8, 16, 24, 32, 41, 49, 57, 65, 73};
  for (int k = 0; k < 10; ++k) {
    row24.replace(static_cast<size_t>(cols[k]), 7, names[k]);
    attr24.Paint(cols[k], cols[k] + 6, k == 0 ? 0xC5 : 0xA5);
  }
  EXPECT_EQ(Text(24), row24);
  EXPECT_EQ(Attrs(24), attr24.a);
}

TEST_F(MenuText, HelpTextsAreWholeRows) {
  // 79 bytes from column 1 fill the row exactly up to column 79.
  EXPECT_EQ(kHelp1.size(), 79u);
  EXPECT_EQ(kHelp2.size(), 79u);
  EXPECT_EQ(kShift.size(), 31u);
  EXPECT_EQ(kHelp2.substr(0, 31).size(), 31u);
  // The key words the spans colour, read back from the plane.
  DrawHelpRows(p);
  // The key-word span is five cells wide: two double-width characters and the blank after them.
  EXPECT_EQ(Text(22, 6, 5), S(Sjis(u8"終了 ")));
  EXPECT_EQ(Text(22, 76, 4), S(Sjis(u8"編集")));
  EXPECT_EQ(Text(23, 44, 5), S(Sjis(u8"Pg内 ")));
  EXPECT_EQ(Text(23, 76, 4), S(Sjis(u8"番号")));
}

TEST_F(MenuText, ShiftVariantOfTheSecondHelpRow) {
  DrawHelpRows(p);
  string before = Text(23), attrs = Attrs(23);
  ShowShiftHelp(p);
  // The variant covers columns 1 to 31, so the page number at 33 and 34 survives the change in
  // both directions.
  EXPECT_EQ(Text(23), "." + kShift + before.substr(32));
  EXPECT_EQ(Attrs(23), attrs);
  ShowNormalHelp(p);
  EXPECT_EQ(Text(23), before);
}

// Column and width are given separately because this test sets both settings directly, including
// pairs that do not fit the row.
struct TitleCase {
  const char* name;
  int titleColumn, titleWidth;
  string line;
  Cells want;
};

TEST_F(MenuText, ItemRowLayouts) {
  const string kan = S(Sjis(u8"漢"));
  // In the "cut before a pair" case 68 + 2 exceeds 69, so the title ends there and the "b" is not
  // moved up into the free cell. In "/001 Menu title" the four bytes skipped after the label are
  // the blank and "Men", which leaves "u title".
  const TitleCase cases[] = {
      {"column 10", 10, 69, "/001    Title", Cells().At(1, "001").At(11, "Title")},
      // Column 0 puts the title over the label, 79 cells wide.
      {"column 0", 0, 79, "/001    " + string(80, 'x'), Cells().At(1, string(79, 'x'))},
      {"column 20", 20, 59, "/001    " + string(70, 'y'), Cells().At(1, "001").At(21, string(59, 'y'))},
      // 68 cells used, a two-byte character needs 2 of the last 1.
      {"cut before a pair", 10, 69, "/001    " + string(68, 'a') + kan + "b",
       Cells().At(1, "001").At(11, string(68, 'a'))},
      {"pair in the last two cells", 10, 69, "/001    " + string(67, 'a') + kan + "b",
       Cells().At(1, "001").At(11, string(67, 'a') + kan)},
      {"blanks, tabs and full-width blanks skipped", 10, 69,
       "/  XY\t   \t " + S(Sjis(u8"　　")) + "\tGo\there", Cells().At(1, "XY\t").At(11, "Go here")},
      {"label bytes taken whatever they are", 10, 69, "/ab\t\t\t\t\tT", Cells().At(1, "ab\t").At(11, "T")},
      {"three bytes of label, one blank: title loses three", 10, 69, "/001 Menu title",
       Cells().At(1, "001").At(11, "u title")},
      // Title column settings past the row's end stay inside the row.
      {"column 79", 79, 0, "/001    Title", Cells().At(1, "001")},
      {"column 85, negative width", 85, -6, "/001    Title", Cells().At(1, "001")},
      {"width larger than the row leaves", 60, 69, "/001    " + string(40, 'z'),
       Cells().At(1, "001").At(61, string(19, 'z'))},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The second item is there to catch spilling: a title running past the end of row 2 would
    // disturb row 3.
    SetLibrary({c.line, "/002    Next"});
    p.settings.titleColumn = static_cast<uint16_t>(c.titleColumn);
    p.settings.titleWidth = static_cast<int16_t>(c.titleWidth);
    DrawItemRows(p);
    EXPECT_EQ(Text(2), c.want.s);
    // Nothing of row 2 spills into row 3, which shows its own item.
    int col = std::min(c.titleColumn, 79) + 1;
    // Follows the same limits as the drawing code: column 60 with width 69 gives col = 61 and 19
    // cells, and column 85 with width -6 gives col = 80 and none.
    int cells = std::max(0, std::min(c.titleWidth, kCols - col));
    // "Next" has four bytes, so at most four are expected. With title column 0 it lands on column
    // 1 and hides the label "002".
    EXPECT_EQ(Text(3), Cells().At(1, "002").At(col, string("Next").substr(0, static_cast<size_t>(std::min(cells, 4)))).s);
  }
}

TEST_F(MenuText, ShortItemLinesStopAtTheirEnd) {
  // The images are written out byte by byte so that a line can end in a bare LF or the end mark.
  // In the last case, pairing 8Ah with the CR would swallow the line end and run on into the next
  // line.
  struct Case {
    const char* name;
    string image;
    Cells want;
  } cases[] = {
      {"label cut by CR", "0101000000A0\r\n/AB\r\n/XYZ    Second\r\n\x1A", Cells().At(1, "AB")},
      {"no title after the skipped bytes", "0101000000A0\r\n/ABC  \r\n/XYZ    Second\r\n\x1A",
       Cells().At(1, "ABC")},
      {"LF alone ends the line", "0101000000A0\r\n/ABC    T\nail\r\n\x1A", Cells().At(1, "ABC").At(11, "T")},
      {"end mark ends the line", "0101000000A0\r\n/ABC    End\x1A", Cells().At(1, "ABC").At(11, "End")},
      {"lead byte without its pair at the line end", "0101000000A0\r\n/ABC    ok\x8A\r\n\x1A",
       Cells().At(1, "ABC").At(11, "ok")},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetImage(c.image);
    // 14 is the position of the "/": twelve characters of the first line and its CR LF come before
    // it.
    p.lib.items[0] = {14, 2};
    p.lib.items[1] = {0, 0};
    DrawItemRows(p);
    EXPECT_EQ(Text(2), c.want.s);
  }
  // A line that runs to the end of the data is read no further, whatever
  // lies in the image after it.
  SetImage("0101000000A0\r\n/ABC    Tit");
  // Bytes placed directly behind the loaded data would show up in the title if the reader went
  // past dataEnd.
  std::memcpy(p.lib.image + p.lib.dataEnd, "LEAK", 4);
  p.lib.items[0] = {14, 2};
  DrawItemRows(p);
  EXPECT_EQ(Text(2), Cells().At(1, "ABC").At(11, "Tit").s);
  SetImage("0101000000A0\r\n/A");
  // Here the data ends inside the label, so the label loop has to stop after one byte.
  std::memcpy(p.lib.image + p.lib.dataEnd, "LEAK", 4);
  DrawItemRows(p);
  EXPECT_EQ(Text(2), Cells().At(1, "A").s);
  // An item entry past the data shows an empty row.
  p.lib.items[0] = {static_cast<uint16_t>(p.lib.dataEnd + 2), 2};
  // A line position at or past the end makes SplitItemRow return an empty label and an empty
  // title.
  DrawItemRows(p);
  EXPECT_EQ(Text(2), Cells().s);
}

TEST_F(MenuText, PagesShowTheirItemsAndEmptyRowsAfter) {
  std::vector<string> lines;
  for (int i = 0; i < 27; ++i) {
    char l[32];
    // Labels count from 1 and titles from 0, so row 21 of the first page shows "020" with "Item
    // 19".
    std::snprintf(l, sizeof l, "/%03d    Item %d", i + 1, i);
    lines.push_back(l);
  }
  SetLibrary(lines);
  DrawItemRows(p);
  EXPECT_EQ(Text(21), Cells().At(1, "020").At(11, "Item 19").s);
  // The second page holds seven items: rows 9 to 21 are cleared.
  p.sel.currentPage = 1;
  DrawItemRows(p);
  EXPECT_EQ(Text(2), Cells().At(1, "021").At(11, "Item 20").s);
  // Item 26 is the seventh of page 1: 26 - 20 + 2 = row 8.
  EXPECT_EQ(Text(8), Cells().At(1, "027").At(11, "Item 26").s);
  for (int r = 9; r <= 21; ++r) EXPECT_EQ(Text(r), Cells().s) << "row " << r;
  // Page 2 would begin at item 40, past the 27 that exist, so its rows are cleared from the first
  // one on.
  p.sel.currentPage = 2;
  DrawItemRows(p);
  for (int r = 2; r <= 21; ++r) EXPECT_EQ(Text(r), Cells().s) << "row " << r;
  // Attributes are the highlight's business, not the rows'.
  for (int r = 2; r <= 21; ++r) EXPECT_EQ(Attrs(r), AttrRow(0x03).a);
}

TEST_F(MenuText, ClearTitleAreaLeavesLabelsAndAttributes) {
  SetLibrary({"/001    Editor"});
  DrawItemRows(p);
  // An attribute other than the fixture's 03h shows whether clearing touches the attribute plane.
  FillAttr(p.m.text, 0, 2, 0x41, 80);
  ClearTitleArea(p);
  EXPECT_EQ(Text(2), Cells().At(1, "001").s);
  EXPECT_EQ(Attrs(2), AttrRow(0x41).a);
  // Rows 1 and 22 border the item rows; their dots show that clearing stays within rows 2 to 21.
  EXPECT_EQ(Text(1), string(kCols, '.'));
  EXPECT_EQ(Text(22), string(kCols, '.'));
}

TEST_F(MenuText, CapacityFigureAndFlag) {
  // The figure is 56594 less the file size, held at 0: a size of 60000 must not wrap round in
  // unsigned arithmetic. The flag is expected as soon as the figure reaches 0, and 56593 still
  // leaves 1.
  struct Case {
    uint32_t size;
    const char* figure;
    bool exhausted;
  } cases[] = {{56594, "    0", true}, {56593, "    1", false}, {60000, "    0", true},
               {0, "56594", false},    {46594, "10000", false}, {56584, "   10", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // A fresh state for each case keeps the flag of one from carrying over into the next.
    p.screen = ScreenState{};
    p.lib.fileSize = c.size;
    DrawCapacity(p);
    EXPECT_EQ(Text(1, 37, 5), c.figure);
    EXPECT_EQ(p.screen.capacityExhausted, c.exhausted);
    EXPECT_EQ(Text(1, 29, 8), S(Sjis(u8"残容量: ")));
    EXPECT_EQ(Text(1, 42, 5), S(Sjis(u8" ﾊﾞｲﾄ")));
  }
}

TEST_F(MenuText, DateAndTime) {
  struct Case {
    int y, mo, d, h, mi, s;
    string date;
    const char* time;
  } cases[] = {
      {2005, 3, 7, 9, 5, 1, S(Sjis(u8"05-03-07（月）")), "09:05:01"},
      {1998, 12, 31, 23, 59, 59, S(Sjis(u8"98-12-31（木）")), "23:59:59"},
      {2000, 1, 2, 0, 0, 0, S(Sjis(u8"00-01-02（日）")), "00:00:00"},
      {2026, 12, 26, 12, 0, 0, S(Sjis(u8"26-12-26（土）")), "12:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    // No weekday is passed in, so the expected one follows from the date.
    SetClock(c.y, c.mo, c.d, c.h, c.mi, c.s);
    DrawDate(p);
    DrawTime(p);
    EXPECT_EQ(Text(1, 57, 14), c.date);
    EXPECT_EQ(Text(1, 71, 8), c.time);
  }
}

TEST_F(MenuText, ClockOnRowZero) {
  p.settings.clockRow = 0;
  p.settings.dateRow = 0;
  p.settings.timeRow = 0;
  DrawFrameText(p);
  EXPECT_EQ(Text(0, 57, 14), S(Sjis(u8"26-12-20（日）")));
  EXPECT_EQ(Text(0, 71, 8), "02:19:58");
  // The clock's colours survive on row 0 because DrawFrameText draws the title row first; in the
  // other order its full-row fill would paint over them.
  EXPECT_EQ(Attrs(0), AttrRow(0xA5).Paint(37, 46, 0xE5).Paint(57, 78, 0xC1).a);
  EXPECT_EQ(Text(1, 47, 33), string(33, '.'));
  // Positions no row holds write nothing.
  ClearText(p.m.text, '.', 0x03);
  // The 14 cells of the date would run from column 70 to 83, and row 25 lies below the last row;
  // such a field is left out whole, not cut.
  p.settings.dateCol = 70;
  p.settings.timeRow = 25;
  DrawDate(p);
  DrawTime(p);
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(Text(r), string(kCols, '.'));
}

TEST_F(MenuText, PageNumber) {
  // Pages 9 and 10 both give "10", since the number is capped there.
  const char* want[] = {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10", "10"};
  for (int page = 0; page <= 10; ++page) {
    p.sel.currentPage = page;
    ShowPageNumber(p);
    EXPECT_EQ(Text(23, 33, 2), want[page]);
    EXPECT_EQ(Attrs(23).substr(33, 2), "\x03\x03");
  }
  // An unchanged number leaves the plane untouched.
  uint32_t generation = p.m.text.generation;
  // The cells already hold "10", so ShowPageNumber returns before it writes.
  ShowPageNumber(p);
  EXPECT_EQ(p.m.text.generation, generation);
  // The help rows repeat the number as it was last formatted.
  p.sel.currentPage = 9;
  ShowPageNumber(p);
  p.sel.currentPage = 0;
  // DrawHelpRows formats the number only while its second byte is still zero, so the change to
  // page 0 does not show until ShowPageNumber runs.
  DrawHelpRows(p);
  EXPECT_EQ(Text(23, 33, 2), "10");
}

TEST_F(MenuText, LongPathStaysInTheTitleRow) {
  SetPath("A:\\ABCDEFGHIJ\\KLMNOPQRST\\UVWXYZ\\MENU.LB");
  ASSERT_EQ(p.paths.libPathLen, 39);
  DrawTitleRow(p);
  EXPECT_EQ(Text(0, 37, 39), p.paths.libPath);
  // The length is cut to what the row leaves from column 37, at most 43 cells, so nothing reaches
  // row 1.
  p.paths.libPathLen = 200;  // a length no path has
  DrawTitleRow(p);
  EXPECT_EQ(Text(1), string(kCols, '.'));
}

TEST_F(MenuText, SettingLinesEcho) {
  string line5 = "#05 7___ 006 BBB";
  string line11 = "#11 6_R_" + string(90, ' ') + "tail";
  SetImage("0101000000A0\r\n" + line5 + "\r\n" + line11 + "\r\n\x1A");
  // The positions follow from the image: the first line starts at 14, and the second at 14 + 16 +
  // 2 = 32, after the 16 bytes of line5 and its CR LF.
  p.settings.pos[5] = {true, 14, static_cast<uint16_t>(line5.size()), 4, {9, 13}, 2};
  p.settings.pos[11] = {true, static_cast<uint16_t>(16 + line5.size()), static_cast<uint16_t>(line11.size()), 4,
                        {0, 0}, 0};
  ShowSettingLines(p);
  // Element e is echoed on row 10 + e, so elements 5 and 11 appear on rows 15 and 21. Row 10 stays
  // as it was because element 0 is not present.
  EXPECT_EQ(Text(15), string(10, '.') + line5 + string(80 - 10 - line5.size(), '.'));
  EXPECT_EQ(Attrs(15), AttrRow(0x03).a);
  // A line longer than the row is cut at the row's end.
  EXPECT_EQ(Text(21), string(10, '.') + line11.substr(0, 70));
  EXPECT_EQ(Text(22), string(kCols, '.'));
  EXPECT_EQ(Text(10), string(kCols, '.'));
}

}  // namespace
}  // namespace qk::test

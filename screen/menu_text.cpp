// The fixed texts of the menu screen: the title row, the help rows, the page
// number and page names, and the order in which the frame is drawn.
#include "screen/menu_text.h"

#include "core/console_out.h"
#include "core/layout.h"
#include "core/program.h"
#include "platform/sjis.h"
#include "screen/panels.h"

namespace qk {

namespace {

constexpr int kTitleRowAttr = 0, kPathAttr = 1;
constexpr int kHelpAttr = 8, kKeyWordAttr = 9;
constexpr int kPageNameAttr = 10;
constexpr int kPathCol = 37;
constexpr int kHelpRow1 = kLowerButtonRow, kHelpRow2 = kUpperButtonRow;
constexpr int kPageNumberCol = 33;


struct KeyWords {
  int from, to;  // columns, both included
};
// The words the bracketed keys stand for, coloured apart from the rest.
constexpr KeyWords kHelp1Words[] = {{6, 10}, {18, 22}, {39, 47}, {54, 58}, {65, 69}, {76, 79}};
constexpr KeyWords kHelp2Words[] = {{1, 8},   {12, 14}, {18, 21}, {25, 28}, {32, 36},
                                    {44, 48}, {57, 61}, {66, 70}, {76, 79}};

template <size_t W>
void HelpRow(Program& p, int row, const Text& text, const KeyWords (&words)[W]) {
  TextPlane& t = p.m.text;
  FillAttr(t, 0, row, p.settings.attr[kHelpAttr], kCols);
  for (const KeyWords& w : words) FillAttr(t, w.from, row, p.settings.attr[kKeyWordAttr], w.to - w.from + 1);
  PutText(t, 1, row, text.data(), static_cast<int>(text.size()), static_cast<int>(text.size()));
}

void FormatPageNumber(Program& p) {
  int shown = p.sel.currentPage < 0 ? 1 : p.sel.currentPage >= 9 ? 10 : p.sel.currentPage + 1;
  p.screen.pageNumberText[0] = static_cast<uint8_t>(shown >= 10 ? '1' : ' ');
  p.screen.pageNumberText[1] = static_cast<uint8_t>('0' + shown % 10);
}

}  // namespace

void DrawTitleRow(Program& p) {
  TextPlane& t = p.m.text;
  ConsoleText(p, kCursorOff);
  FillAttr(t, 0, 0, p.settings.attr[kTitleRowAttr], kCols);
  PutText(t, 0, 0, Txt(p).title.data(), kTitleBytes, kTitleBytes);
  // The path is one cell per byte and never runs past the row's end.
  int len = p.paths.libPathLen;
  if (len > kPathBuf) len = kPathBuf;
  if (len > kCols - kPathCol) len = kCols - kPathCol;
  if (len > 0) {
    FillAttr(t, kPathCol, 0, p.settings.attr[kPathAttr], len);
    PutText(t, kPathCol, 0, reinterpret_cast<const uint8_t*>(p.paths.libPath), len, len);
  }
  ConsoleText(p, kFkeyRowOff);
}

void DrawHelpRows(Program& p) {
  HelpRow(p, kHelpRow1, Txt(p).help22, kHelp1Words);
  HelpRow(p, kHelpRow2, Txt(p).help23, kHelp2Words);
  // The page number as last formatted; before the first pass of the main
  // loop that is the page the menu opens on.
  if (p.screen.pageNumberText[1] == 0) FormatPageNumber(p);
  PutText(p.m.text, kPageNumberCol, kHelpRow2, p.screen.pageNumberText, 2, 2);
}

void ShowPageNumber(Program& p) {
  FormatPageNumber(p);
  // Called on every pass of the main loop: cells that already show the
  // number are left alone, so an idle menu does not look changed to the
  // display.
  const uint16_t* cells = &p.m.text.ch[CellIndex(kPageNumberCol, kHelpRow2)];
  if (cells[0] == p.screen.pageNumberText[0] && cells[1] == p.screen.pageNumberText[1]) return;
  PutText(p.m.text, kPageNumberCol, kHelpRow2, p.screen.pageNumberText, 2, 2);
}

void ShowShiftHelp(Program& p) {
  PutText(p.m.text, 1, kHelpRow2, Txt(p).shiftHelp.data(), kShiftHelpBytes, kShiftHelpBytes);
}

void ShowNormalHelp(Program& p) { PutText(p.m.text, 1, kHelpRow2, Txt(p).help23.data(), kShiftHelpBytes, kShiftHelpBytes);
}

void DrawPageNames(Program& p) {
  for (int k = 0; k < 10; ++k)
    PutText(p.m.text, kPageNameCol[k], kPageRow, p.pages.section[k + 1].name, kPageNameCells, kPageNameCells);
}

void DrawFrameText(Program& p) {
  DrawTitleRow(p);
  DrawHelpRows(p);
  DrawDate(p);
  DrawTime(p);
  DrawCapacity(p);
  for (int col : kPageNameCol) FillAttr(p.m.text, col, kPageRow, p.settings.attr[kPageNameAttr], kPageNameCells);
  DrawPageNames(p);
  ShowPageTabs(p);
}

void RedrawMenuText(Program& p) {
  TextPlane& t = p.m.text;
  for (int r = kFirstItemRow; r <= kLastItemRow; ++r) {
    FillAttr(t, kTitleAreaCol, r, p.settings.attr[5], kTitleAreaCells);
    FillAttr(t, 0, r, p.settings.attr[4], kLabelCells);
  }
  p.sel.markWithBar = true;
  HighlightRow(p, true);
  DrawFrameText(p);
}

void ShowSettingLines(Program& p) {
  constexpr int kEchoCol = 10, kEchoRow = 10;
  for (int e = 0; e < kElements; ++e) {
    const SettingPosition& s = p.settings.pos[e];
    if (!s.present) continue;
    // The recorded line lies inside the loaded data and its echo inside its
    // own row, whatever the line holds.
    uint32_t end = DataEnd(p.lib);
    uint32_t start = s.linePos, len = s.length;
    if (start >= end) continue;
    if (len > end - start) len = end - start;
    if (len > kCols - kEchoCol) len = kCols - kEchoCol;
    PutText(p.m.text, kEchoCol, kEchoRow + e, p.lib.image + start, static_cast<int>(len), static_cast<int>(len));
  }
}

}  // namespace qk

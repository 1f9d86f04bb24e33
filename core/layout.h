// Positions of the menu screen, shared by its text layer, its panels, the
// main loop and the mouse.
#pragma once

namespace qk {

inline constexpr int kFirstItemRow = 2;
inline constexpr int kLastItemRow = 21;
inline constexpr int kRowsPerPage = kLastItemRow - kFirstItemRow + 1;
inline constexpr int kLowerButtonRow = 22;  // quit, view, run, edit
inline constexpr int kUpperButtonRow = 23;  // page edits, customise, renumber
inline constexpr int kPageRow = 24;
inline constexpr int kCellHeight = 16;      // pixels of a text row
inline constexpr int kPageNameCells = 7;
inline constexpr int kLabelCells = 5;   // columns 0-4
inline constexpr int kTitleAreaCol = 5;
inline constexpr int kTitleAreaCells = 75;

// Where the names of pages 1 to 10 stand in the bottom row, on the places of
// the function-key labels.
inline constexpr int kPageNameCol[10] = {0, 8, 16, 24, 32, 41, 49, 57, 65, 73};

// The page buttons under those names, left and right pixel edges.
struct PageButton {
  int x1, x2;
};
inline constexpr PageButton kPageButton[10] = {{0, 59},    {60, 123},  {124, 187}, {188, 251}, {252, 315},
                                               {324, 387}, {388, 451}, {452, 515}, {516, 579}, {580, 639}};

// The four section buttons of the upper button row, left and right pixel
// edges: P0, P11, P12 and the current page's section (the page edits; with
// SHIFT held, the page loads).
inline constexpr PageButton kSectionButton[4] = {{74, 110}, {122, 158}, {178, 214}, {234, 278}};
// The section button under pixel column x; -1 for none.
constexpr int SectionButtonAt(int x) {
  for (int i = 0; i < 4; ++i)
    if (x >= kSectionButton[i].x1 && x <= kSectionButton[i].x2) return i;
  return -1;
}

// A page number as the tabs take it: anything past the last page is the
// last page's tab.
inline int TabOfPage(int page) { return page < 0 ? 0 : page > 9 ? 9 : page; }

}  // namespace qk

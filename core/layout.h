// Positions shared by the text layer and the panels of the menu screen.
#pragma once

namespace qk {

inline constexpr int kFirstItemRow = 2;
inline constexpr int kLastItemRow = 21;
inline constexpr int kPageRow = 24;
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

// A page number as the tabs take it: anything past the last page is the
// last page's tab.
inline int TabOfPage(int page) { return page < 0 ? 0 : page > 9 ? 9 : page; }

}  // namespace qk

// The selected slot: twenty rows a page, ten pages, wrapping within a page.
#include "app/selection.h"

#include "core/layout.h"
#include "core/program.h"
#include "screen/menu_text.h"
#include "screen/panels.h"

namespace qk {

// On page 2 the third item row gives 2 * 20 + 2 = 42.
void ComputeIndex(Program& p) { p.sel.selectedIndex = p.sel.currentPage * kRowsPerPage + p.sel.currentRow - kFirstItemRow; }

void RowFromIndex(Program& p) { p.sel.currentRow = p.sel.selectedIndex % kRowsPerPage + kFirstItemRow; }

// Acts on currentRow, so call it before the row changes and DrawMark after.
void EraseMark(Program& p) { RestoreRow(p, p.sel.markWithBar); }

void DrawMark(Program& p) { HighlightRow(p, p.sel.markWithBar); }

void MoveDown(Program& p) {
  p.sel.markWithBar = true;
  EraseMark(p);
  if (p.sel.currentRow == kLastItemRow) {
    // Wraps within the page: from index 39 on page 1, 39 - 19 = 20, its first slot.
    p.sel.selectedIndex -= kRowsPerPage - 1;
    p.sel.currentRow = kFirstItemRow;
  } else {
    ++p.sel.selectedIndex;
    ++p.sel.currentRow;
  }
  DrawMark(p);
}

void MoveUp(Program& p) {
  p.sel.markWithBar = true;
  EraseMark(p);
  if (p.sel.currentRow == kFirstItemRow) {
    p.sel.selectedIndex += kRowsPerPage - 1;
    p.sel.currentRow = kLastItemRow;
  } else {
    --p.sel.selectedIndex;
    --p.sel.currentRow;
  }
  DrawMark(p);
}

// Always lands on the new page's first slot. A mark already on the first row stays as it is;
// otherwise it is erased before RowFromIndex moves the row.
void GoToPage(Program& p, int page) {
  if (page == p.sel.currentPage) return;
  p.sel.previousPage = p.sel.currentPage;
  p.sel.currentPage = page;
  p.sel.selectedIndex = kRowsPerPage * page;
  if (p.sel.currentRow == kFirstItemRow) {
    RowFromIndex(p);
    ShowPageTabs(p);
    DrawItemRows(p);
    return;
  }
  p.sel.markWithBar = true;
  EraseMark(p);
  RowFromIndex(p);
  ShowPageTabs(p);
  DrawMark(p);
  DrawItemRows(p);
}

// Pages wrap around: before page 0 comes page 9, and NextPage goes from 9 to 0.
void PreviousPage(Program& p) { GoToPage(p, p.sel.currentPage == 0 ? 9 : p.sel.currentPage - 1); }

void NextPage(Program& p) { GoToPage(p, p.sel.currentPage + 1 == 10 ? 0 : p.sel.currentPage + 1); }

}  // namespace qk

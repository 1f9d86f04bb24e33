// The buttons and bands under the item rows and the page names, and the
// highlight of the selected row and of the current page.
#include "core/layout.h"
#include "core/program.h"
#include "screen/drawing.h"
#include "screen/panels.h"

namespace qk {

namespace {

constexpr uint8_t kLabelFill = 5, kLabelBevel = 6;
constexpr uint8_t kBandFill = 7, kBandBevel = 8;
// Serves as both fill and highlight, so a lit box is one solid colour in the flat style and keeps
// black right and bottom edges in the others.
constexpr uint8_t kSelected = 9;
constexpr uint8_t kPageFill = 14, kPageBevel = 11;

// Indexes into settings.attr, not attribute values.
constexpr int kLabelAttr = 4, kTitleAttr = 5, kSelLabelAttr = 6, kSelTitleAttr = 7;
constexpr int kPageNameAttr = 10, kCurrentPageAttr = 11;

bool IsItemRow(int r) { return r >= kFirstItemRow && r <= kLastItemRow; }

// Row 5, for example, covers y 80 to 95. The label ends at x 40 and the title band starts at 41,
// so either can be repainted without touching the other.
void LabelButton(Program& p, int r, uint8_t fill, uint8_t bevel) {
  RaisedBox(p, 0, 16 * r, 40, 16 * r + 15, fill, bevel);
}

void TitleBand(Program& p, int r, uint8_t fill, uint8_t bevel) {
  RaisedBox(p, 41, 16 * r, 639, 16 * r + 15, fill, bevel);
}

void LabelPart(Program& p, int r, bool lit) {
  // The text attribute and the box below it change together, so that the text colours always suit
  // the background.
  FillAttr(p.m.text, 0, r, p.settings.attr[lit ? kSelLabelAttr : kLabelAttr], kLabelCells);
  if (lit) LabelButton(p, r, kSelected, kSelected);
  else LabelButton(p, r, kLabelFill, kLabelBevel);
}

void TitlePart(Program& p, int r, bool lit) {
  FillAttr(p.m.text, kTitleAreaCol, r, p.settings.attr[lit ? kSelTitleAttr : kTitleAttr], kTitleAreaCells);
  if (lit) TitleBand(p, r, kSelected, kSelected);
  else TitleBand(p, r, kBandFill, kBandBevel);
}

void RowParts(Program& p, bool lit, bool label, bool title) {
  int r = p.sel.currentRow;
  // Returns before the drawing bracket opens, so no begin is left without its end.
  if (!IsItemRow(r)) return;  // no row of the item area to mark
  // Passing the row hides the mouse pointer if it is on this row or the one above; the end call
  // must get the same row to show it again.
  BeginPanelDrawing(p, r);
  if (label) LabelPart(p, r, lit);
  if (title) TitlePart(p, r, lit);
  EndPanelDrawing(p, r);
}

void PageTab(Program& p, int page, bool lit) {
  // The page number goes through TabOfPage first, because it can exceed the number of tabs: page
  // 12 lights the last one.
  int k = TabOfPage(page);
  const PageButton& b = kPageButton[k];
  if (lit) RaisedBox(p, b.x1, 384, b.x2, 399, kSelected, kSelected);
  else RaisedBox(p, b.x1, 384, b.x2, 399, kPageFill, kPageBevel);
  FillAttr(p.m.text, kPageNameCol[k], kPageRow, p.settings.attr[lit ? kCurrentPageAttr : kPageNameAttr],
           kPageNameCells);
}

}  // namespace

void DrawLabelButtons(Program& p) {
  BeginPanelDrawing(p);
  for (int r = kFirstItemRow; r <= kLastItemRow; ++r) LabelButton(p, r, kLabelFill, kLabelBevel);
  EndPanelDrawing(p);
}

void DrawTitleBands(Program& p) {
  BeginPanelDrawing(p);
  for (int r = kFirstItemRow; r <= kLastItemRow; ++r) {
    // Rows 4 to 6 carry the customisation screen's help lines while it is up.
    if (p.disp.customising && r >= 4 && r <= 6) continue;
    TitleBand(p, r, kBandFill, kBandBevel);
  }
  EndPanelDrawing(p);
}

void DrawPageButtons(Program& p) {
  BeginPanelDrawing(p);
  for (const PageButton& b : kPageButton) RaisedBox(p, b.x1, 384, b.x2, 399, kPageFill, kPageBevel);
  // Highlight 0 keeps the spacer black in the flat style too, where the outline takes the
  // highlight colour.
  RaisedBox(p, 316, 384, 323, 399, 0, 0);
  EndPanelDrawing(p);
}

void ShowPageTabs(Program& p) {
  BeginPanelDrawing(p);
  // Unlight first, then light: when both pages are the same, the tab must end up lit.
  PageTab(p, p.sel.previousPage, false);
  PageTab(p, p.sel.currentPage, true);
  EndPanelDrawing(p);
}

// The label is always included; wholeRow only decides whether the title follows.
void RestoreRow(Program& p, bool wholeRow) { RowParts(p, false, true, wholeRow); }
void HighlightRow(Program& p, bool wholeRow) { RowParts(p, true, true, wholeRow); }
void RestoreTitleBand(Program& p) { RowParts(p, false, false, true); }
void HighlightTitleBand(Program& p) { RowParts(p, true, false, true); }

// Works on the first item row whatever the selection is, and leaves the text attributes alone.
void RestoreFirstBand(Program& p) {
  BeginPanelDrawing(p);
  TitleBand(p, kFirstItemRow, kBandFill, kBandBevel);
  EndPanelDrawing(p);
}

void HighlightFirstBand(Program& p) {
  BeginPanelDrawing(p);
  TitleBand(p, kFirstItemRow, kSelected, kSelected);
  EndPanelDrawing(p);
}

void RestoreCustomBands(Program& p) {
  BeginPanelDrawing(p);
  // Must cover the same rows that DrawTitleBands skips, and does not look at the customising flag.
  for (int r = 4; r <= 6; ++r) TitleBand(p, r, kBandFill, kBandBevel);
  EndPanelDrawing(p);
}

}  // namespace qk

// The mouse on the menu. Clicks on the button rows act as the keys printed
// on the buttons; resting in the label column previews an item, resting on
// a page tab previews that page's titles.
#include "app/mouse.h"

#include "app/clock.h"
#include "app/lifecycle.h"
#include "app/main_loop.h"
#include "app/restart.h"
#include "app/selection.h"
#include "core/layout.h"
#include "core/program.h"
#include "screen/menu_text.h"
#include "screen/panels.h"

namespace qk {

namespace {

// An arrow with its tip at the hot spot.
constexpr uint16_t kPointerMasks[32] = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
    0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFCFF,
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
    0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};

// The last x of each of the first nine tabs; whatever lies beyond belongs to the tenth.
constexpr int kTabEnds[9] = {59, 123, 187, 251, 318, 387, 451, 515, 579};

// x = 59 is still tab 0, 60 is tab 1, and 580 or more is tab 9.
int TabUnder(int x) {
  for (int k = 0; k < 9; ++k)
    if (x <= kTabEnds[k]) return k;
  return 9;
}

// Undoes the preview of another page that TabRow may have left. shownTitlesPage names the page
// whose titles are on screen, so nothing is redrawn while it matches.
void ShowTitlesOfCurrentPage(Program& p) {
  if (p.ptr.shownTitlesPage == p.sel.currentPage) return;
  DrawItemRows(p);
  p.ptr.shownTitlesPage = p.sel.currentPage;
}

// Button bit 2 selects and runs the row under the pointer at once. Bit 1 runs the row only if it
// is already selected; on another row it starts a drag that moves the mark.
void ClickOnItemRow(Program& p, bool labelColumn) {
  const int b = p.ptr.pointerButtons;
  if (b & 2) {
    // A click on a row without an item rings the bell and leaves the
    // selection where it is.
    if (!ItemOrBell(p, p.sel.currentPage * kRowsPerPage + p.ptr.pointerRow - kFirstItemRow)) return WaitRelease(p);
    // The mark must go before currentRow changes, or it would stay behind on the old row.
    EraseMark(p);
    p.sel.currentRow = p.ptr.pointerRow;
    ComputeIndex(p);
    p.disp.labelColumnRun = !labelColumn;
    RunSelected(p);
    return;
  }
  if (!(b & 1)) return;
  if (p.ptr.pointerRow == p.sel.currentRow) {
    // Waiting for the release keeps a held button from ringing the bell on every turn of the loop.
    if (!ItemOrBell(p, p.sel.selectedIndex)) return WaitRelease(p);
    p.disp.labelColumnRun = !labelColumn;
    RunSelected(p);
    return;
  }
  // A drag: the selection follows the pointer, held inside the item rows.
  MouseSetYRange(p.m, 32, 351);
  do {
    if (p.ptr.pointerRow != p.sel.currentRow && p.ptr.pointerRow >= kFirstItemRow && p.ptr.pointerRow <= kLastItemRow) {
      EraseMark(p);
      p.sel.currentRow = p.ptr.pointerRow;
      ComputeIndex(p);
      DrawMark(p);
    }
    ReadPointer(p);
  } while (p.ptr.pointerButtons & 1);
  // Back to the limits SetUpMouse gave; with the drag's limit left in place the pointer could not
  // get down to the button rows.
  MouseSetYRange(p.m, 32, 394);
}

// A press in a gap between buttons, such as x = 84, only waits for its release.
void LowerButtonRow(Program& p) {
  ShowTitlesOfCurrentPage(p);
  bool acted = false;
  if (p.ptr.pointerButtons) {
    int x = p.ptr.pointerX;
    if (x >= 10 && x <= 78) QuitMenu(p);
    if (x >= 90 && x <= 174) {
      ContentsView(p);
      acted = true;
    } else if (x >= 474 && x <= 550) {
      // Tested here as well as in RunSelected, so that a missing item rings once and the press is
      // then waited out.
      if (ItemOrBell(p, p.sel.selectedIndex)) RunSelected(p);
      else WaitRelease(p);
      acted = true;
    } else if (x >= 562 && x <= 638) {
      if (ItemOrBell(p, kEditorItem)) RunEditor(p);
      else WaitRelease(p);
      acted = true;
    } else {
      WaitRelease(p);
    }
  }
  // The item preview is taken down when the pointer comes here from the label column. After an
  // action this is left to a later turn, if listShown is still false then.
  if (!acted && !p.ptr.listShown) {
    RestoreList(p);
    p.ptr.listShown = true;
  }
}

void UpperButtonRow(Program& p) {
  ShowTitlesOfCurrentPage(p);
  if (!p.ptr.pointerButtons) return;
  int x = p.ptr.pointerX;
  const int button = SectionButtonAt(x);
  if (button >= 0) return EditButton(p, button);
  if (x >= 498 && x <= 558) return OpenCustomisationFromMenu(p);
  if (x >= 570 && x <= 638) Renumber(p);
  WaitRelease(p);
}

// A press changes the page and puts the mark on its first item. Without a press, the titles of the
// tab under the pointer are shown while the selection stays where it is.
void TabRow(Program& p) {
  int tab = TabUnder(p.ptr.pointerX);
  p.sel.previousPage = p.sel.currentPage;
  if (p.ptr.pointerButtons) {
    if (tab != p.sel.currentPage) {
      p.sel.markWithBar = true;
      EraseMark(p);
      p.sel.currentPage = tab;
      p.sel.selectedIndex = kRowsPerPage * tab;
      p.sel.currentRow = kFirstItemRow;
      DrawMark(p);
      ShowPageTabs(p);
    }
    WaitRelease(p);
    return;
  }
  // Keeps a resting pointer from redrawing the same titles on every turn.
  if (p.ptr.shownTitlesPage == tab) return;
  // DrawItemRows draws currentPage, so the tab's page is lent to it for the one call and the real
  // page put back.
  int page = p.sel.currentPage;
  p.sel.currentPage = tab;
  DrawItemRows(p);
  p.sel.currentPage = page;
  p.ptr.shownTitlesPage = tab;
}

}  // namespace

// A failed reset or a count of no buttons turns the mouse off for the whole pass, since the other
// code asks mouseInUse first.
void SetUpMouse(Program& p) {
  int buttons = 0;
  if (!MouseReset(p.m, &buttons) || buttons == 0) p.ptr.mouseInUse = 0;
  p.ptr.listShown = true;
  // -1 matches no page, so the first check draws the titles.
  p.ptr.shownTitlesPage = -1;
  if (!p.ptr.mouseInUse) return;
  MouseReset(p.m, &buttons);
  MouseSetShape(p.m, 0, 0, kPointerMasks);
  MouseFF(p.m, 0x0F);
  MouseSetXRange(p.m, 0, 632);
  MouseSetYRange(p.m, 32, 394);
  MouseSetPos(p.m, RecordHex(p.lib, 4), RecordHex(p.lib, 8));
  // Set last: until then PointerForRecord keeps the position already in the record.
  p.ptr.mouseSetUp = true;
}

void ReadPointer(Program& p) {
  int x, y, b;
  MouseRead(p.m, &x, &y, &b);
  p.ptr.pointerX = x;
  p.ptr.pointerRow = y / kCellHeight;
  p.ptr.pointerButtons = b;
  // Compared before the last position is overwritten. Only movement resets the idle count here,
  // not a button alone.
  if (x != p.ptr.lastPointerX || y != p.ptr.lastPointerY) ResetIdle(p);
  p.ptr.lastPointerX = x;
  p.ptr.lastPointerY = y;
}

// Reads at least once, so it never trusts an old button state, and it returns with pointerButtons
// at 0.
void WaitRelease(Program& p) {
  do ReadPointer(p);
  while (p.ptr.pointerButtons != 0);
}

void HandlePointer(Program& p) {
  ReadPointer(p);
  const int row = p.ptr.pointerRow;
  if (row == kLowerButtonRow) return LowerButtonRow(p);
  if (row == kUpperButtonRow) return UpperButtonRow(p);
  if (row == kPageRow) return TabRow(p);
  if (row < kFirstItemRow || row > kLastItemRow) return;
  // Entering the label column only switches to the preview; a button held at that moment is acted
  // on in the next turn. After that the preview is redrawn only when the row changes.
  if (p.ptr.pointerX <= 40) {
    if (p.ptr.listShown) {
      RestoreTitleBand(p);
      FillAttr(p.m.text, kTitleAreaCol, kFirstItemRow, p.settings.attr[7], kTitleAreaCells);
      HighlightFirstBand(p);
      ShowPreview(p);
      p.ptr.listShown = false;
      p.ptr.previewRow = row;
      return;
    }
    if (row != p.ptr.previewRow) {
      ShowPreview(p);
      p.ptr.previewRow = row;
    }
    p.sel.markWithBar = false;
    return ClickOnItemRow(p, true);
  }
  if (!p.ptr.listShown) {
    RestoreList(p);
    p.ptr.listShown = true;
  }
  p.sel.markWithBar = true;
  ClickOnItemRow(p, false);
}

// Borrows currentRow to have ComputeIndex find the item under the pointer, and restores row and
// index at the end. The item's text is shown line by line until the rows run out, the data ends,
// or a later line starts with '/' or '*'.
void ShowPreview(Program& p) {
  p.disp.savedRow = p.sel.currentRow;
  p.sel.currentRow = p.ptr.pointerRow;
  ComputeIndex(p);
  ClearTitleArea(p);
  const int index = p.sel.selectedIndex;
  if (ItemExists(p.lib, index)) {
    const uint8_t* img = p.lib.image;
    const uint32_t end = DataEnd(p.lib);
    uint32_t at = p.lib.items[index].pos + 1u;
    for (int row = kFirstItemRow; row <= kLastItemRow && at < end && img[at] != kEndMark; ++row) {
      if (row > kFirstItemRow && (img[at] == '/' || img[at] == '*')) break;
      uint32_t len = 0;
      while (at + len < end && img[at + len] != '\r' && img[at + len] != '\n' && img[at + len] != kEndMark) ++len;
      // At most 74 bytes fit. If the 74th tests as the lead of a two-byte character, 73 are shown
      // so that the character isn't cut in half.
      uint32_t shown = len > 74 ? (IsSjisLead(img[at + 73]) ? 73 : 74) : len;
      PutText(p.m.text, 6, row, img + at, static_cast<int>(shown), static_cast<int>(shown));
      // Steps over the whole line, including what was cut off, and then over a CR and an LF,
      // either of which may be absent.
      at += len;
      if (at < end && img[at] == '\r') ++at;
      if (at < end && img[at] == '\n') ++at;
    }
  }
  p.sel.currentRow = p.disp.savedRow;
  ComputeIndex(p);
}

// The reverse of what HandlePointer does on entering the label column. Callers set listShown
// themselves afterwards.
void RestoreList(Program& p) {
  FillAttr(p.m.text, kTitleAreaCol, kFirstItemRow, p.settings.attr[5], kTitleAreaCells);
  RestoreFirstBand(p);
  HighlightTitleBand(p);
  DrawItemRows(p);
}

RecordPointer PointerForRecord(Program& p) {
  // Without a mouse the record keeps the position it came with, whichever
  // end this is: no reading of the pointer was ever taken. So does an end
  // before the mouse was set up, when the driver holds only its own
  // default position, and one while the host has never said where its
  // pointer is.
  if (!p.ptr.mouseInUse || !p.ptr.mouseSetUp || MouseUnseen(p.m))
    return {RecordHex(p.lib, 4) & 0xFFFF, RecordHex(p.lib, 8) & 0xFFFF};
  if (p.ptr.useSavedPointer) return {p.ptr.savedPointerX, p.ptr.savedPointerY};
  RecordPointer at{};
  int b;
  // Read into locals rather than through ReadPointer, which would change p.ptr and could reset the
  // idle count.
  MouseReadQuiet(p.m, &at.x, &at.y, &b);
  return at;
}

}  // namespace qk

// Drawing the menu of any library: the panels, every page's text and item
// rows, the title previews the mouse shows, the contents listing of every
// item of the shown page, and the customisation screen with its changes.
#include "app/mouse.h"
#include "custom/customise.h"
#include "exec/contents.h"
#include "screen/menu_text.h"
#include "screen/panels.h"
#include "tests/fuzz/fuzz_support.h"

QK_FUZZ_ENTRY(Screen) {
  using namespace qk;
  Program& p = fuzz::Loaded(data, size, false);
  try {
    DerivePageDirectory(p);
    InitGraphics(p);
    PrepareGraphics(p);
    DrawLabelButtons(p);
    DrawTitleBands(p);
    DrawPageButtons(p);
    const int page0 = p.sel.currentPage, row0 = p.sel.currentRow;
    for (int page = 0; page < 10; ++page) {
      p.sel.previousPage = p.sel.currentPage;
      p.sel.currentPage = page;
      p.sel.currentRow = 2;
      p.sel.selectedIndex = page * 20;
      RedrawMenuText(p);
      DrawItemRows(p);
      ShowPageTabs(p);
      for (int row = 2; row <= 21; ++row) {
        p.ptr.pointerRow = row;
        ShowPreview(p);
      }
      RestoreList(p);
    }
    p.sel.currentPage = page0;
    p.sel.currentRow = row0;
    p.sel.selectedIndex = page0 * 20 + row0 - 2;
    for (int row = 0; row < 20; ++row) ListItem(p, page0 * 20 + row, true);
    for (int index : {200, 201, 246, 247}) ListItem(p, index, false);
    // Every change redraws the panels, so each element gets one change of
    // one of its fields, the place and direction taken from the input.
    OpenCustomisation(p);
    for (int e = 0; e < 12; ++e) {
      const uint8_t pick = size ? data[(e * 131) % size] : 0;
      for (int f = 0; f < pick % 3; ++f) NextField(p);
      ChangeField(p, (pick >> 2) % 4, (pick & 0x40) ? +1 : -1);
      PreviousField(p);
      PreviousField(p);
      NextElement(p);
    }
    fuzz::CheckLoaded(p, size);
  } catch (const PassEnd&) {
    // The start ends here for a library path without a directory; not for
    // these inputs, but an end is never a fault.
  }
  return 0;
}

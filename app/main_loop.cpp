// The menu's loop: pointer, SHIFT state and keys, polled in turn, each
// turned into a move, another screen, a rewrite or a run.
#include "app/main_loop.h"

#include "app/clock.h"
#include "app/lifecycle.h"
#include "app/mouse.h"
#include "app/restart.h"
#include "app/selection.h"
#include "core/keycodes.h"
#include "core/layout.h"
#include "core/program.h"
#include "custom/customise.h"
#include "exec/run_batch.h"
#include "library/page_files.h"
#include "screen/menu_text.h"
#include "screen/panels.h"

namespace qk {

namespace {

constexpr int kSectionP0 = 0;
constexpr int kSectionP11 = 11;
constexpr int kSectionP12 = 12;
constexpr uint8_t kBellChar = 0x07;

// Leaving the menu for console text: cursor shown, tick stopped, screen
// cleared.
void LeaveForConsole(Program& p) {
  ConsoleText(p, kCursorOn);
  StopClock(p);
  ConsoleText(p, kClearScreen);
}

// ErrorExit ends the pass instead of returning, so a caller that gets past this line has its run
// batch and may go on to FinishRun.
void WriteRunBatchOrExit(Program& p) {
  if (!WriteRunBatch(p, PointerForRecord(p))) ErrorExit(p, Msg(Txt(p).batchNotWritten));
}

int CurrentSection(const Program& p) { return SectionOfPage(p.sel.currentPage); }

// The section that section button i (core/layout.h) stands for.
int SectionOfButton(const Program& p, int i) {
  static constexpr int kFixed[3] = {kSectionP0, kSectionP11, kSectionP12};
  return i < 3 ? kFixed[i] : CurrentSection(p);
}

// Returns true for a key that has an action and false for one without. QuitMenu and Renumber never
// return, which is why their cases run into the next one without a break.
bool DispatchNormal(Program& p, KeyCode k) {
  switch (k) {
    case key::kEsc: QuitMenu(p);
    case key::kReturn:
      // RedrawAfterEmptyPrompt reads this flag: true asks for the full redraw if the parameter
      // prompt is left empty.
      p.disp.labelColumnRun = true;
      RunSelected(p);
      return true;
    case key::kSpace: ContentsView(p); return true;
    case key::kXfer: RunEditor(p); return true;
    case key::kSemicolon: EditPage(p, kSectionP0); return true;
    case key::kComma: EditPage(p, kSectionP11); return true;
    case key::kPeriod: EditPage(p, kSectionP12); return true;
    case key::kSlash: EditPage(p, CurrentSection(p)); return true;
    case key::kBs: OpenCustomisationFromMenu(p); return true;
    case key::kClr: Renumber(p);
    // Keys still queued are dropped before each move, so a held arrow key can't pile up moves that
    // go on after it is released.
    case key::kUp: DosFlushKeys(p.m); MoveUp(p); return true;
    case key::kDown: DosFlushKeys(p.m); MoveDown(p); return true;
    case key::kLeft: DosFlushKeys(p.m); PreviousPage(p); return true;
    case key::kRight: DosFlushKeys(p.m); NextPage(p); return true;
    default: break;
  }
  if (k >= key::kF1 && k <= key::kF10) {
    GoToPage(p, k - key::kF1);
    return true;
  }
  // The digit codes run from 1 up to 0, so 0 is the tenth key: it runs kFirstDirectItem + 9.
  if (k >= key::kDigit1 && k <= key::kDigit0) {
    RunDirect(p, static_cast<uint16_t>(kFirstDirectItem + k - key::kDigit1));
    return true;
  }
  // Keypad digits and letters are looked up in tables, so the place in the table picks the item
  // and the codes need no order of their own.
  for (int i = 0; i < 10; ++i)
    if (k == key::kKeypadDigits[i]) {
      RunDirect(p, static_cast<uint16_t>(kFirstKeypadItem + i));
      return true;
    }
  for (int i = 0; i < 26; ++i)
    if (k == key::kLetters[i]) {
      RunDirect(p, static_cast<uint16_t>(kFirstLetterItem + i));
      return true;
    }
  return false;
}

// The SHIFT overlay has parked the mark on row 11. The user's own row goes back first, with the
// index that belongs to it, because this way out never reaches HideShiftOverlay.
[[noreturn]] void LoadSection(Program& p, int section) {
  p.sel.currentRow = p.disp.savedRow;
  ComputeIndex(p);
  PageLoad(p, section);
  RewriteFinish(p);
}

// Twenty keys cover the rows of the current page: SHIFT+F1 to F10 give kFirstItemRow + 0 to + 9,
// and the digits go on from there, 1 giving + 10 and 0 giving + 19.
void DispatchShift(Program& p, KeyCode k) {
  if (k >= key::kShiftF1 && k <= key::kShiftF10) return RunInPage(p, kFirstItemRow + k - key::kShiftF1);
  if (k >= key::kDigit1 && k <= key::kDigit0) return RunInPage(p, kFirstItemRow + 10 + k - key::kDigit1);
  switch (k) {
    case key::kSemicolon: LoadSection(p, kSectionP0);
    case key::kComma: LoadSection(p, kSectionP11);
    case key::kPeriod: LoadSection(p, kSectionP12);
    case key::kSlash: LoadSection(p, CurrentSection(p));
    // CLR comes as SHIFT+Home, so SHIFT is held when it arrives; ESC ends
    // the menu whatever SHIFT says (a SHIFT whose release was lost, or
    // latched, never holds it back).
    case key::kClr:
      p.sel.currentRow = p.disp.savedRow;
      ComputeIndex(p);
      Renumber(p);
    case key::kEsc:
      p.sel.currentRow = p.disp.savedRow;
      ComputeIndex(p);
      QuitMenu(p);
    default: break;
  }
}

// Keeps what HideShiftOverlay needs to undo it: the two label cells of each item row, read before
// they are overwritten, and the user's row in savedRow. The mark is erased while currentRow still
// names its old place, then drawn on row 11.
void ShowShiftOverlay(Program& p) {
  p.disp.shiftOverlay = true;
  for (int r = kFirstItemRow; r <= kLastItemRow; ++r) {
    p.disp.savedLabelCells[r - kFirstItemRow][0] = p.m.text.ch[CellIndex(1, r)];
    p.disp.savedLabelCells[r - kFirstItemRow][1] = p.m.text.ch[CellIndex(2, r)];
    PutCell(p.m.text, 1, r, r <= 11 ? 'f' : ' ');
    PutCell(p.m.text, 2, r, r <= 10 ? 0xA5 : r == 11 ? '1' : ' ');
  }
  ShowShiftHelp(p);
  p.disp.savedRow = p.sel.currentRow;
  p.sel.markWithBar = true;
  EraseMark(p);
  p.sel.currentRow = 11;
  ComputeIndex(p);
  DrawMark(p);
}

void HideShiftOverlay(Program& p) {
  p.disp.shiftOverlay = false;
  p.sel.markWithBar = true;
  // The row is set to 11 again because a RunInPage that came back from an empty prompt has already
  // put savedRow into currentRow, and EraseMark works on currentRow.
  p.sel.currentRow = 11;
  EraseMark(p);
  p.sel.currentRow = p.disp.savedRow;
  ComputeIndex(p);
  DrawMark(p);
  for (int r = kFirstItemRow; r <= kLastItemRow; ++r) {
    PutCell(p.m.text, 1, r, p.disp.savedLabelCells[r - kFirstItemRow][0]);
    PutCell(p.m.text, 2, r, p.disp.savedLabelCells[r - kFirstItemRow][1]);
  }
  ShowNormalHelp(p);
}

// The page-load buttons of row 23 while SHIFT is held.
void ShiftPointer(Program& p) {
  ReadPointer(p);
  if (p.ptr.pointerButtons == 0) return;
  // ReadPointer has just stored the raw y here; pointerRow holds only the whole row.
  const int y = p.ptr.lastPointerY;
  if (y < kUpperButtonRow * kCellHeight || y > (kUpperButtonRow + 1) * kCellHeight) return;
  const int button = SectionButtonAt(p.ptr.pointerX);
  if (button >= 0) LoadSection(p, SectionOfButton(p, button));
  // Reached only when the press missed the section buttons, since LoadSection doesn't return.
  WaitRelease(p);
}

void ShiftMode(Program& p) {
  // Drawing the overlay twice would save its own label cells and row 11 as the user's, and the
  // real ones would be lost.
  if (!p.disp.shiftOverlay) ShowShiftOverlay(p);
  while (KbShiftState(p.m) & 1) {
    // Holding SHIFT counts as activity, so the time-out can't fall due under the overlay.
    ResetIdle(p);
    if (KbKeyWaiting(p.m)) {
      DispatchShift(p, KbReadKey(p.m));
    } else if (p.ptr.mouseInUse) {
      ShiftPointer(p);
    }
  }
  HideShiftOverlay(p);
}

}  // namespace

// The loop has no exit of its own: a pass ends by the exception Shutdown throws, from somewhere
// below one of these calls. Actions that do come back, such as a run dropped at an empty prompt,
// carry on with the next turn.
void MainLoop(Program& p) {
  for (;;) {
    ShowPageNumber(p);
    if (p.ptr.mouseInUse) HandlePointer(p);
    if (KbShiftState(p.m) & 1) {
      ShiftMode(p);
      continue;
    }
    if (!KbKeyWaiting(p.m)) {
      p.disp.shiftOverlay = false;
      if (!p.clock.timeoutFlag) continue;
      // Without a time-out item the time-out does nothing (and rings no
      // bell: nobody pressed anything).
      ItemName(p, kTimeoutItem);
      // No ResetIdle is needed after RunDirect: if it comes back at all, it is through FinishRun's
      // empty prompt, which has reset the idle count.
      if (p.exec.itemNameLen > 0) RunDirect(p, kTimeoutItem);
      else ResetIdle(p);
      continue;
    }
    ResetIdle(p);
    DispatchNormal(p, KbReadKey(p.m));
  }
}

// ItemName leaves its result in p.exec, and a length of zero means there is no such item. The call
// therefore replaces any item name held there before.
bool ItemOrBell(Program& p, int index) {
  ItemName(p, index);
  if (p.exec.itemNameLen > 0) return true;
  DosPutChar(p.m, kBellChar);
  return false;
}

void RunEditor(Program& p) {
  if (!ItemOrBell(p, kEditorItem)) return;
  // Set only after the check, so a library without an editor item gets the bell and no mark left
  // over for the next run. FinishRun clears it when the prompt is left empty.
  p.disp.editorMode = true;
  RunDirect(p, kEditorItem);
}

// Callers choose labelColumnRun beforehand. It returns after the bell or after an empty parameter
// prompt; otherwise FinishRun ends the pass.
void RunSelected(Program& p) {
  if (!ItemOrBell(p, p.sel.selectedIndex)) return;
  LeaveForConsole(p);
  ItemName(p, p.sel.selectedIndex);
  FindItemLine(p, p.exec.itemName);
  WriteRunBatchOrExit(p);
  FinishRun(p);
}

// Runs an item without moving the user's mark. With item 5 selected, selectedIndex becomes `code`
// only while the name and line are looked up, and is 5 again before the batch is written.
// chosenIndex and directChoice then tell FinishRun which item to list.
void RunDirect(Program& p, uint16_t code) {
  if (!ItemOrBell(p, code)) return;
  p.disp.labelColumnRun = true;
  const Selection kept = p.sel;
  p.sel.selectedIndex = code;
  p.disp.chosenIndex = code;
  LeaveForConsole(p);
  ItemName(p, code);
  FindItemLine(p, p.exec.itemName);
  p.sel = kept;
  p.disp.directChoice = true;
  WriteRunBatchOrExit(p);
  FinishRun(p);
}

// Called with the overlay up, so the mark stands on row 11 and savedRow holds the user's row. The
// chosen row is borrowed for the lookup; then the parked mark is erased and the user's row and
// index are restored before the batch is written.
void RunInPage(Program& p, int row) {
  if (!ItemOrBell(p, p.sel.currentPage * kRowsPerPage + row - kFirstItemRow)) return;
  p.disp.labelColumnRun = true;
  p.sel.currentRow = row;
  ComputeIndex(p);
  p.disp.chosenIndex = static_cast<uint16_t>(p.sel.selectedIndex);
  LeaveForConsole(p);
  ItemName(p, p.sel.selectedIndex);
  FindItemLine(p, p.exec.itemName);
  p.sel.currentRow = 11;
  p.sel.markWithBar = true;
  EraseMark(p);
  p.sel.currentRow = p.disp.savedRow;
  ComputeIndex(p);
  p.disp.directChoice = true;
  WriteRunBatchOrExit(p);
  FinishRun(p);
}

// Writes 001, 002 and so on over the first three label places of up to 200 item lines, an item
// line being a '/' right after a line feed. The bytes are replaced in place, so no line changes
// length or position.
void Renumber(Program& p) {
  uint8_t* img = p.lib.image;
  const uint32_t end = p.lib.dataEnd;
  int number = 0;
  for (uint32_t i = 0; i + 1 < end && number < 200; ++i) {
    if (img[i] == kEndMark) break;
    if (img[i] != '\n' || img[i + 1] != '/') continue;
    // Counted before the room test, so a short line still uses up its number: if the seventh is
    // too short, the next one gets 008.
    ++number;
    // Three label places must lie before the line's end: a shorter line is
    // left as it is rather than have its CR LF written over.
    uint32_t at = i + 2;
    bool room = at + 3 <= end;
    for (uint32_t k = at; room && k < at + 3; ++k)
      if (img[k] == '\r' || img[k] == '\n' || img[k] == kEndMark) room = false;
    if (!room) continue;
    // For 47 the three places become '0', '4' and '7'.
    img[at] = static_cast<uint8_t>('0' + number / 100);
    img[at + 1] = static_cast<uint8_t>('0' + number / 10 % 10);
    img[at + 2] = static_cast<uint8_t>('0' + number % 10);
  }
  LibraryRewrite(p);
}


void EditPage(Program& p, int section) {
  if (!ItemOrBell(p, kEditorItem)) return;
  if (!PageFileName(p, section)) ErrorExit(p, Msg(Txt(p).noPageFile));
  // The three marks are set only once the editor item and the page file name are both known to
  // exist.
  p.pages.pageEdit = true;
  p.disp.editorMode = true;
  p.disp.pageFileMode = true;
  RunDirect(p, kEditorItem);
}

void EditButton(Program& p, int button) { EditPage(p, SectionOfButton(p, button)); }

// LibraryRewrite doesn't return, so the redraw below serves only the case where RunCustomisation
// answers false.
void OpenCustomisationFromMenu(Program& p) {
  if (RunCustomisation(p)) {
    p.disp.labelColumnRun = true;
    LibraryRewrite(p);
  }
  ResetIdle(p);
  RestoreCustomBands(p);
  FullRedraw(p);
}

void FullRedraw(Program& p) {
  p.disp.customising = false;
  RedrawMenuText(p);
  DrawItemRows(p);
}

void RedrawAfterEmptyPrompt(Program& p) {
  // labelColumnRun is false after a click in the label column, where ClickOnItemRow stores the
  // opposite of its argument. Only that case, with the mouse in use, takes the shorter path below,
  // which puts the list's colours back where the preview stood.
  if (!(p.ptr.mouseInUse && !p.disp.labelColumnRun)) return FullRedraw(p);
  p.ptr.listShown = true;
  p.disp.customising = false;
  for (int r = kFirstItemRow; r <= kLastItemRow; ++r) {
    FillAttr(p.m.text, kTitleAreaCol, r, p.settings.attr[5], kTitleAreaCells);
    FillAttr(p.m.text, 0, r, p.settings.attr[4], kLabelCells);
  }
  p.sel.markWithBar = false;
  DrawMark(p);
  DrawFrameText(p);
  DrawItemRows(p);
}

}  // namespace qk

// SPACE: the selected item as console text, with export and the editor.
#include "app/clock.h"
#include "app/lifecycle.h"
#include "app/main_loop.h"
#include "app/mouse.h"
#include "core/keycodes.h"
#include "core/program.h"
#include "exec/contents.h"
#include "exec/run_batch.h"
#include "screen/panels.h"

namespace qk {

namespace {

// Waits for a key, or a click in the prompt's band; returns the key it acts as.
KeyCode WaitViewKey(Program& p, int bandTop) {
  // Each round looks at the keyboard first, so a waiting key wins over a click; without a mouse
  // only a key ends the loop.
  for (;;) {
    if (KbKeyWaiting(p.m)) return KbReadKey(p.m);
    if (!p.ptr.mouseInUse) continue;
    ReadPointer(p);
    int y = p.ptr.lastPointerY;
    if (p.ptr.pointerButtons == 0 || y < bandTop || y > bandTop + 16) continue;
    // The x of the click picks the field: up to 316 acts as SPACE, 317 to 420 as XFER, 421 and
    // beyond as B.
    if (p.ptr.pointerX <= 316) return key::kSpace;
    if (p.ptr.pointerX <= 420) return key::kXfer;
    return key::kB;
  }
}

[[noreturn]] void EditFromView(Program& p) {
  p.disp.editorMode = true;
  p.ptr.useSavedPointer = true;
  p.disp.labelColumnRun = true;
  p.disp.chosenIndex = kEditorItem;
  p.disp.directChoice = true;
  ItemName(p, kEditorItem);
  FindItemLine(p, p.exec.itemName);
  if (!WriteRunBatch(p, PointerForRecord(p))) ErrorExit(p, Msg(Txt(p).batchNotWritten));
  RestoreConsole(p);
  Shutdown(p);
}

}  // namespace

void ContentsView(Program& p) {
  StopClock(p);
  p.ptr.savedPointerX = p.ptr.lastPointerX;
  p.ptr.savedPointerY = p.ptr.lastPointerY;
  if (p.ptr.mouseInUse) MouseHide(p.m);
  DrawPlainPanel(p);
  for (;;) {
    DosFlushKeys(p.m);
    ConsoleText(p, kCursorOn);
    int n = ListItem(p, p.sel.selectedIndex, false);
    ShowViewPrompt(p, p.sel.selectedIndex);
    int bandTop = 16 * (n + 2);
    if (p.ptr.mouseInUse) {
      MouseSetPos(p.m, 242, bandTop + 12);
      MouseShow(p.m);
      WaitRelease(p);
    }
    for (;;) {
      KeyCode k = WaitViewKey(p, bandTop);
      if (k == key::kSpace) {
        RedrawAfterContentsView(p);
        return;
      }
      // XFER without an editor item and B on a row without an item have
      // nothing to act on: the bell, and the view stays.
      if (k == key::kXfer && ItemOrBell(p, kEditorItem)) EditFromView(p);
      if (k == key::kB && ItemOrBell(p, p.sel.selectedIndex)) break;
      if (p.ptr.mouseInUse) WaitRelease(p);
    }
    if (!ExportItem(p, p.sel.selectedIndex)) ErrorExit(p, Msg(Txt(p).batchNotWritten));
    ConsoleText(p, "\r\n\n");
    ConsoleText(p, Txt(p).exportDone);
    // A click on the prompt's B area chose the export: its press must not
    // also answer the message.
    if (p.ptr.mouseInUse) WaitRelease(p);
    WaitKeyOrButton(p);
  }
}

void RedrawAfterContentsView(Program& p) {
  ConsoleText(p, kClearScreen);
  ConsoleText(p, kCursorOff);
  if (p.ptr.mouseInUse) MouseHide(p.m);
  p.disp.customising = false;
  DrawMainPanel(p);
  DrawLabelButtons(p);
  DrawTitleBands(p);
  DrawPageButtons(p);
  FullRedraw(p);
  if (p.ptr.mouseInUse) {
    MouseSetPos(p.m, p.ptr.savedPointerX, p.ptr.savedPointerY);
    MouseShow(p.m);
    WaitRelease(p);
  }
  RestartClock(p);
}

}  // namespace qk

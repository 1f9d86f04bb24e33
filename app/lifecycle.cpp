// The life of one pass: start-up in its fixed order, and every way it ends.
#include "app/lifecycle.h"

#include <cstring>

#include "app/clock.h"
#include "app/error_line.h"
#include "app/main_loop.h"
#include "app/mouse.h"
#include "app/pass.h"
#include "core/console_seq.h"
#include "exec/contents.h"
#include "exec/launcher.h"
#include "exec/run_batch.h"
#include "library/loader.h"
#include "library/page_files.h"
#include "library/selection_env.h"
#include "screen/menu_text.h"
#include "screen/panels.h"

namespace qk {

void StartUp(Program& p) {
  // 1. The environment and the command tail are already in the DOS model.
  DisableBreakKeys(p);                       // 2
  DosFlushKeys(p.m);                         // 3
  ConsoleText(p, kClearScreen);
  StartClock(p);                             // 4
  InitGraphics(p);                           // 5
  TakePathsFromEnv(p);                       // 6
  if (!WriteLauncher(p, nullptr, 0))         // 7
    ErrorExit(p, Msg(Txt(p).createError));
  ApplyCommandLine(p);                       // 8
  OpenLibrary(p);                            // 9
  p.life.libraryOpen = true;
  LoadLibrary(p);                            // 10
  TakeFileSize(p);
  IndexLibrary(p);
  p.clock.idleLimit = p.settings.idleLimit;
  p.ptr.mouseInUse = p.settings.mouseUse;
  ApplyResumeRecord(p);
  DerivePageDirectory(p);
  PrepareGraphics(p);                        // 11
  DrawLabelButtons(p);
  DrawTitleBands(p);
  DrawPageButtons(p);
  SetUpMouse(p);                             // 12
  p.disp.customising = false;                // 13
  RedrawMenuText(p);
  DrawItemRows(p);
  MainLoop(p);
}

namespace {

constexpr uint8_t kEscChar = 0x1B;

// Steps 2 and 3 of the error exit: the message on a cleared screen, then the
// prompt and one key.
void ShowMessage(Program& p, Message msg) {
  ConsoleText(p, "\a\r\n");
  ConsoleText(p, msg.text, msg.len);
  ConsoleText(p, kConsoleCrLf);
}

uint8_t PromptAndWait(Program& p) {
  if (p.ptr.mouseInUse) MouseHide(p.m);
  ClearBothPages(p);
  ConsoleText(p, kConsoleCrLf);
  ConsoleText(p, Txt(p).pressAnyKey);
  ConsoleText(p, "  ");
  return DosReadKeyNoEcho(p.m);
}

void NoteError(Program& p, Message msg) {
  p.life.errorText = msg.text;
  p.life.errorLen = msg.len;
  ErrorSubject(p, msg, p.life.errorPath, sizeof p.life.errorPath);
}

[[noreturn]] void CommonEnd(Program& p) {
  for (;;) {
    p.life.exitCode = 1;
    if (WriteEndBatch(p, PointerForRecord(p))) break;
    // A batch directory refused at start can never take the file: one
    // message and the end, rather than a key loop no key can leave.
    if (p.paths.batchDirBad) break;
    // The end variant is the one file the loop cannot stop without: ask
    // for a key and try again until the folder takes it.
    ConsoleText(p, kCursorOn);
    StopClock(p);
    ConsoleText(p, kClearScreen);
    ShowMessage(p, Msg(Txt(p).runBatchNotCreated));
    // ESC gives up: the pass ends without a run batch, with a code of its
    // own, and the batch processor stops the loop. Any other key retries.
    if (PromptAndWait(p) == kEscChar) {
      NoteError(p, Msg(Txt(p).runBatchNotCreated));
      p.life.exitCode = kExitGaveUp;
      break;
    }
  }
  RestoreConsole(p);
  Shutdown(p);
}

}  // namespace

void QuitMenu(Program& p) {
  ConsoleText(p, kClearScreen);
  if (p.life.libraryOpen && !WriteResumeRecord(p, p.lib.handle, 4, PointerForRecord(p))) ErrorExit(p, Msg(Txt(p).seekError));
  CommonEnd(p);
}

void ErrorExit(Program& p, Message msg) {
  NoteError(p, msg);
  ConsoleText(p, kCursorOn);
  StopClock(p);
  ConsoleText(p, kClearScreen);
  ShowMessage(p, msg);
  PromptAndWait(p);
  CommonEnd(p);
}

void FinishRun(Program& p) {
  ConsoleText(p, kClearScreen);
  if (p.exec.highestParameter == 0) {
    RestoreConsole(p);
    Shutdown(p);
  }
  StopClock(p);
  SetDisplayPage(p.m.gfx, 1);
  DosFlushKeys(p.m);
  ConsoleText(p, kCursorOn);
  int listed = p.disp.directChoice ? p.disp.chosenIndex : p.sel.selectedIndex;
  ListItem(p, listed, true);
  int len = AskParameters(p);
  p.disp.directChoice = false;
  if (len == 0) {
    ConsoleText(p, kClearScreen);
    ConsoleText(p, kCursorOff);
    SetDisplayPage(p.m.gfx, 0);
    RestartClock(p);
    // The RETURN that answered the prompt is activity: without this a
    // time-out item that asks for parameters would come straight back.
    ResetIdle(p);
    p.exec.highestParameter = 0;
    // The editor's marks belong to the run just dropped: left set, the next
    // plain item would be written in editor form with the page file added.
    p.disp.editorMode = false;
    p.disp.pageFileMode = false;
    p.pages.pageEdit = false;
    RedrawAfterEmptyPrompt(p);
    return;
  }
  ConsoleText(p, kClearScreen);
  ClearBothPages(p);
  ConsoleText(p, kWhiteText);
  if (!WriteLauncher(p, p.exec.paramText, len)) ErrorExit(p, Msg(Txt(p).createError));
  RestoreConsole(p);
  Shutdown(p);
}

void RestoreConsole(Program& p) {
  ConsoleText(p, kCursorOn);
  ConsoleText(p, kFkeyRowOn);
  ConsoleText(p, kClearScreen);
  if (p.ptr.mouseInUse) MouseHide(p.m);
  ClearBothPages(p);
}

void Shutdown(Program& p) {
  RestoreBreakKeys(p);
  StopClock(p);
  if (p.life.handles[kLibraryHandle] == 0) p.life.handles[kLibraryHandle] = p.lib.handle;
  for (int slot = 0; slot < kHandleSlots; ++slot) {
    if (p.life.handles[slot] != 0) DosClose(p.m, p.life.handles[slot]);
    p.life.handles[slot] = 0;
  }
  p.lib.handle = 0;
  if (p.ptr.mouseInUse) MouseHide(p.m);
  ClearBothPages(p);
  RestoreTimerVector(p);
  WaitRetrace(p.m);  // the last frame reaches the display before the end
  throw PassEnd{p.life.exitCode};
}

}  // namespace qk

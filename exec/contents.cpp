#include "exec/contents.h"

#include <cstring>

#include "core/bytes.h"
#include "core/console_out.h"
#include "core/messages.h"
#include "core/program.h"
#include "exec/batch_file.h"
#include "exec/run_batch.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace qk {

namespace {

constexpr int kPauseCount = 23;  // title, empty line and 21 body lines

}  // namespace

int ListItem(Program& p, int index, bool pauseless) {
  static const char kColour[8] = {'0', '4', '1', '5', '2', '6', '3', '7'};
  char colour[] = "\x1b[30m";
  colour[3] = kColour[(p.settings.attr[5] >> 5) & 7];
  ConsoleText(p, colour);
  ConsoleText(p, kClearScreen);
  DosPutChar(p.m, ' ');
  // The row the console cursor stands on; the listing returns the one above.
  int row = 0;
  if (!ItemExists(p.lib, index)) return row - 1;

  const uint8_t* img = p.lib.image;
  const uint32_t end = DataEnd(p.lib);
  uint32_t i = p.lib.items[index].pos + 1;  // past the '/'
  while (i < end && (img[i] == ' ' || img[i] == kTab)) ++i;
  int count = 0;
  while (i < end) {
    uint8_t b = img[i++];
    if (b == kEndMark) break;
    DosPutChar(p.m, count == 0 && b == kTab ? ' ' : b);
    if (b == kLF) ++row;
    if (count == 0 && i < end && img[i] == kCR) {
      DosPutChar(p.m, ' ');
      DosPutChar(p.m, kLF);
      ++row;
      count = 1;
    }
    if (b != kLF) continue;
    if (i >= end || img[i] == '/' || img[i] == '*' || img[i] == kEndMark) break;
    if (++count == 1) {
      DosPutChar(p.m, kLF);
      ++row;
      ++count;
    }
    if (count == kPauseCount) {
      if (pauseless) break;
      ConsoleText(p, Txt(p).pausePrompt);
      DosReadKeyNoEcho(p.m);
      ConsoleText(p, "\x1b[3;1H\x1b[0J");
      count = 2;
      row = 2;
    }
  }
  return row - 1;
}

void ShowViewPrompt(Program& p, int index) {
  ItemName(p, index);
  ConsoleText(p, Txt(p).viewPromptHead);
  for (int k = 0; k < p.exec.itemNameLen; ++k) DosPutChar(p.m, static_cast<uint8_t>(p.exec.itemName[k]));
  ConsoleText(p, Txt(p).viewPromptTail);
}

// The export goes to the current directory under the label alone; when that
// directory holds the library or the launcher batch, a label of that name is
// refused rather than overwriting the file in use. A write that fails leaves
// no file behind: a half-written batch that looks complete would run part of
// the item.
bool ExportItem(Program& p, int index) {
  ItemName(p, index);
  FindItemLine(p, p.exec.itemName);
  if (!LabelIsFileName(p.exec.itemName) || NamesProtectedFile(p, p.exec.itemName)) return false;
  uint16_t h = DosCreate(p.m, p.exec.itemName, 0x20);
  if (h == 0) return false;
  p.exec.writeFailed = false;
  while (ReadLine(p.lib)) {
    uint8_t first = p.lib.lineLen > 0 ? p.lib.lineBuf[0] : 0;
    if (first == '/' || first == '*') break;
    CopyBodyLine(p, h, false);
  }
  bool closed = DosClose(p.m, h);
  if (!closed || p.exec.writeFailed) {
    DosDelete(p.m, p.exec.itemName);
    return false;
  }
  return true;
}

void WaitKeyOrButton(Program& p) {
  for (;;) {
    if (KbKeyWaiting(p.m)) {
      KbReadKey(p.m);
      return;
    }
    if (p.ptr.mouseInUse) {
      int x = 0, y = 0, buttons = 0;
      MouseRead(p.m, &x, &y, &buttons);
      if (buttons & 3) return;
    }
    // Without a host nothing can ever arrive (an in-process run that has
    // used up its input).
    if (!p.m.host.poll) return;
  }
}

}  // namespace qk

#include "exec/run_batch.h"

#include <strings.h>

#include <cstring>

#include "core/bytes.h"
#include "core/console_out.h"
#include "core/ends.h"
#include "core/program.h"
#include "core/record.h"
#include "core/upper_case.h"
#include "exec/batch_file.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace qk {

namespace {

// Where a label stops: a blank, CR, tab or the full-width space. LF and the
// end mark stop it too, so a line without its CR never lends the next line
// to the name.
bool EndsLabel(const uint8_t* s, int i, int end) {
  uint8_t b = s[i];
  if (b == ' ' || b == kCR || b == kTab || b == kLF || b == kEndMark) return true;
  return b == 0x81 && i + 1 < end && s[i + 1] == 0x40;
}

}  // namespace

void ItemName(Program& p, int index) {
  Exec& e = p.exec;
  e.itemName[0] = 0;
  e.itemNameLen = 0;
  if (!ItemExists(p.lib, index)) return;
  const uint8_t* img = p.lib.image;
  const int end = static_cast<int>(DataEnd(p.lib));
  int i = p.lib.items[index].pos + 1;  // past the '/'
  while (i < end && img[i] == ' ') ++i;
  bool lead = false;
  int n = 0;
  while (i < end && n < 12 && !EndsLabel(img, i, end)) e.itemName[n++] = static_cast<char>(UpperCaseByte(img[i++], lead));
  e.itemName[n] = 0;
  e.itemNameLen = n;
}

bool LineLabelKey(const uint8_t* s, int len, char key[kLabelKey]) {
  if (len <= 0 || s[0] != '/') return false;
  int i = 1;
  while (i < len && s[i] == ' ') ++i;
  bool lead = false;
  int k = 0;
  for (; i < len && !EndsLabel(s, i, len); ++i) {
    const uint8_t b = UpperCaseByte(s[i], lead);
    // No name is longer than twelve bytes or holds a NUL.
    if (k == kLabelKey - 1 || b == 0) return false;
    key[k++] = static_cast<char>(b);
  }
  key[k] = 0;
  // A label cut by the end of the line buffer ran on past 128 bytes, so it
  // is longer than any name.
  return i < len;
}

bool FindItemLine(Program& p, const char* name) {
  Library& lib = p.lib;
  lib.cursor = 0;
  char key[kLabelKey];
  while (ReadLine(lib))
    if (LineLabelKey(lib.lineBuf, lib.lineLen, key) && std::strcmp(key, name) == 0) return true;
  return false;
}

// The name's file in the batch directory. Besides the label's own check, the
// temporary file must not be the launcher batch or the library: creating it
// empties the file of that name, which would lose either.
bool RunBatchTempPath(Program& p) {
  Exec& e = p.exec;
  e.tempPath[0] = 0;
  if (!LabelIsFileName(e.itemName)) return false;
  int dirLen = p.paths.batchDirLen;
  int nameLen = static_cast<int>(std::strlen(e.itemName));
  if (dirLen < 0 || dirLen + nameLen >= kPathBuf) return false;
  std::memcpy(e.tempPath, p.paths.batchDir, static_cast<size_t>(dirLen));
  std::memcpy(e.tempPath + dirLen, e.itemName, static_cast<size_t>(nameLen) + 1);
  return !NamesProtectedFile(p, e.tempPath);
}

bool CountsAsParameter(const uint8_t* s, int len, int i) {
  if (i < 0 || i + 1 >= len || s[i] != '%' || (i > 0 && s[i - 1] == '%')) return false;
  return s[i + 1] >= '1' && s[i + 1] <= '9';
}

namespace {

void WriteLineNumber(Program& p, uint16_t h) {
  int idx = p.sel.selectedIndex;
  unsigned line = (idx >= 0 && idx < kItems) ? p.lib.items[idx].line : 0;
  char text[6];
  for (int k = 4; k >= 0; --k) {
    text[k] = static_cast<char>('0' + line % 10);
    line /= 10;
  }
  text[5] = ' ';
  BatchWrite(p, h, text, 6);
}

void ScanParameters(Program& p) {
  const uint8_t* s = p.lib.lineBuf;
  int len = p.lib.lineLen;
  for (int i = 0; i < len && s[i] != kLF; ++i) {
    if (CountsAsParameter(s, len, i) && s[i + 1] > p.exec.highestParameter) p.exec.highestParameter = s[i + 1];
  }
}

}  // namespace

// A line that the reader cut (127 characters or more) is written with the
// line end it lost, in both forms, so it never runs on into the next line as
// one command.
void CopyBodyLine(Program& p, uint16_t handle, bool runBatch) {
  const uint8_t* s = p.lib.lineBuf;
  int len = p.lib.lineLen;
  if (len < 0) len = 0;
  if (len > kLineBuf) len = kLineBuf;
  if (!(runBatch && p.disp.editorMode)) {
    BatchWrite(p, handle, s, len);
    if (len == 0 || s[len - 1] != kLF) {
      if (len > 0 && s[len - 1] == kCR) BatchWrite(p, handle, kCrLf + 1, 1);
      else BatchWrite(p, handle, kCrLf, 2);
    }
  } else {
    int textEnd = 0;
    while (textEnd < len && s[textEnd] != kCR && s[textEnd] != kLF) ++textEnd;
    int i = 0;
    while (i < textEnd && !((s[i] == '+' || s[i] == '-') && i + 1 < textEnd && s[i + 1] >= '0' && s[i + 1] <= '9')) ++i;
    BatchWrite(p, handle, s, i);
    if (i < textEnd) {
      BatchWrite(p, handle, s + i, 1);
      WriteLineNumber(p, handle);
      ++i;
      while (i < textEnd && s[i] >= '0' && s[i] <= '9') ++i;
      if (i < textEnd) ++i;  // the written blank stands in its place
      BatchWrite(p, handle, s + i, textEnd - i);
    }
    if (p.disp.pageFileMode) BatchWrite(p, handle, kPageSuffix, kPageSuffixLen);
    BatchWrite(p, handle, kCrLf, 2);
  }
  if (runBatch) ScanParameters(p);
}

bool WriteRunBatch(Program& p, RecordPointer at) {
  if (!RunBatchTempPath(p)) return false;
  Exec& e = p.exec;
  uint16_t h = DosCreate(p.m, e.tempPath, 0x20);
  if (h == 0) return false;
  p.life.handles[kRunBatchEnd] = h;
  e.writeFailed = false;
  if (p.settings.echoLine != 0) BatchWrite(p, h, kLauncherText, kEchoOffLen);
  if (p.settings.clearLine != 0) BatchWrite(p, h, kLauncherText + kClsOffset, kClsLen);
  WriteSetLibLine(p, h);
  if (p.disp.pageFileMode) {
    BatchWrite(p, h, kSetPage, kSetPageLen);
    BatchWrite(p, h, p.pages.filePath, static_cast<int>(strnlen(p.pages.filePath, kPathBuf)));
    BatchWrite(p, h, kCrLf, 2);
  }
  if (p.lib.handle != 0) WriteResumeRecord(p, p.lib.handle, kRecordLen, at);
  while (ReadLine(p.lib)) {
    uint8_t first = p.lib.lineLen > 0 ? p.lib.lineBuf[0] : 0;
    if (first == '/' || first == '*') break;
    CopyBodyLine(p, h, true);
  }
  BatchWrite(p, h, kCallLauncher, kCallLauncherLen);
  bool closed = DosClose(p.m, h);
  p.life.handles[kRunBatchEnd] = 0;
  // A run batch cut short would run part of the item and perhaps never call
  // the launcher again; it is never put in place.
  if (!closed || e.writeFailed) {
    DosDelete(p.m, e.tempPath);
    return false;
  }
  // A label that is the run batch's own name was written in place already.
  if (strcasecmp(e.tempPath, p.paths.runBatchPath) == 0) return true;
  DosDelete(p.m, p.paths.runBatchPath);
  if (!DosRename(p.m, e.tempPath, p.paths.runBatchPath)) ErrorExit(p, Msg(Txt(p).renameError));
  return true;
}

int AskParameters(Program& p) {
  ConsoleText(p, kCrLf, 2);
  ConsoleText(p, Txt(p).paramOpen);
  if (p.exec.highestParameter > '1') {
    ConsoleText(p, Txt(p).paramRange);
    DosPutChar(p.m, p.exec.highestParameter);
  }
  ConsoleText(p, ")=");
  int n = DosReadLine(p.m, p.exec.paramText, 128);
  if (n < 0) n = 0;
  if (n > 127) n = 127;
  p.exec.paramLen = n;
  DosPutChar(p.m, kLF);
  return n;
}

}  // namespace qk

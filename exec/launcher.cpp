#include "exec/launcher.h"

#include <cstring>

#include "core/program.h"
#include "core/record.h"
#include "exec/batch_file.h"
#include "platform/dos.h"

namespace qk {

namespace {

// The launcher is the same at almost every start. Writing it anew cuts the
// file and fills it again, which waits on the disk's journal (milliseconds
// on a busy disk, before the menu is shown); a launcher that already holds
// exactly these bytes is left as it is.
bool LauncherHolds(Program& p, const uint8_t* paramText, int len) {
  uint16_t h = DosOpen(p.m, p.paths.launcherPath, 0);
  if (h == 0) return false;
  uint8_t have[kLauncherTextLen + 127 + 2 + 1];  // one byte more shows a longer file
  int32_t n = DosRead(p.m, h, have, sizeof have);
  DosClose(p.m, h);
  return n == kLauncherTextLen + len + 2 && std::memcmp(have, kLauncherText, kLauncherTextLen) == 0 &&
         (len == 0 || std::memcmp(have + kLauncherTextLen, paramText, static_cast<size_t>(len)) == 0) &&
         have[n - 2] == '\r' && have[n - 1] == '\n';
}

}  // namespace

// A launcher that did not take all its bytes would break the loop at its
// fourth line, so a failed write counts as a failure like a failed create.
bool WriteLauncher(Program& p, const uint8_t* paramText, int len) {
  if (len < 0 || paramText == nullptr) len = 0;
  if (len > 127) len = 127;  // what DOS line input can return
  if (LauncherHolds(p, paramText, len)) return true;
  uint16_t h = DosCreate(p.m, p.paths.launcherPath, 0);
  if (h == 0) return false;
  p.life.handles[kLauncher] = h;
  p.exec.writeFailed = false;
  BatchWrite(p, h, kLauncherText, kLauncherTextLen);
  BatchWrite(p, h, paramText, len);
  BatchWrite(p, h, kCrLf, 2);
  bool closed = DosClose(p.m, h);
  p.life.handles[kLauncher] = 0;
  return closed && !p.exec.writeFailed;
}

// The caller repeats this until it succeeds, so a write that failed is
// reported like a create that failed: an end variant cut short could leave
// the loop running on whatever the file still says.
bool WriteEndBatch(Program& p, RecordPointer at) {
  uint16_t& slot = p.life.handles[kRunBatchEnd];
  if (slot != 0) {
    DosClose(p.m, slot);
    slot = 0;
  }
  uint16_t h = DosCreate(p.m, p.paths.runBatchPath, 0);
  if (h == 0) return false;
  slot = h;
  p.exec.writeFailed = false;
  BatchWrite(p, h, kLauncherText + kClsOffset, kClsLen);
  WriteSetLibLine(p, h);
  if (p.lib.handle != 0) WriteResumeRecord(p, p.lib.handle, kRecordLen, at);
  bool closed = DosClose(p.m, h);
  slot = 0;
  return closed && !p.exec.writeFailed;
}

void WriteRestartBatch(Program& p) {
  uint16_t h = DosCreate(p.m, p.paths.runBatchPath, 0x20);
  if (h == 0) return;
  p.life.handles[kRunBatchEnd] = h;
  p.exec.writeFailed = false;
  WriteSetLibLine(p, h);
  BatchWrite(p, h, kCallLauncher, kCallLauncherLen);
  DosClose(p.m, h);
  p.life.handles[kRunBatchEnd] = 0;
}

}  // namespace qk

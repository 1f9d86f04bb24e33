#include "exec/launcher.h"

#include "app/program.h"
#include "exec/batch_file.h"
#include "library/loader.h"
#include "platform/dos.h"

namespace qk {

// A launcher that did not take all its bytes would break the loop at its
// fourth line, so a failed write counts as a failure like a failed create.
bool WriteLauncher(Program& p, const uint8_t* paramText, int len) {
  if (len < 0 || paramText == nullptr) len = 0;
  if (len > 127) len = 127;  // what DOS line input can return
  uint16_t h = DosCreate(p.m, p.paths.launcherPath, 0);
  if (h == 0) return false;
  p.life.handles[kLauncher] = h;
  p.exec.writeFailed = false;
  BatchWrite(p, h, kLauncherText, kLauncherTextLen);
  BatchWrite(p, h, paramText, len);
  BatchWrite(p, h, kBatchLineEnd, 2);
  bool closed = DosClose(p.m, h);
  p.life.handles[kLauncher] = 0;
  return closed && !p.exec.writeFailed;
}

// The caller repeats this until it succeeds, so a write that failed is
// reported like a create that failed: an end variant cut short could leave
// the loop running on whatever the file still says.
bool WriteEndBatch(Program& p) {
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
  if (p.lib.handle != 0) WriteResumeRecord(p, p.lib.handle, 12);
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

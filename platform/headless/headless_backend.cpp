#include "platform/headless/headless_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/headless/snapshot.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace qk {

namespace {

[[noreturn]] void EndPass(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  throw PassEnd{2};
}

void Present(void*, Machine&) {}

}  // namespace

void ApplyInputStep(Machine& m, const ScriptEvent& ev, size_t* typePos) {
  switch (ev.kind) {
    case EventKind::Key: {
      KeyEvent k;
      ParseKeyWord(ev.keyWord, std::strlen(ev.keyWord), m.kb.shift, &k);
      KbPush(m, k);
      break;
    }
    case EventKind::ShiftDown: KbSetShift(m, true); break;
    case EventKind::ShiftUp: KbSetShift(m, false); break;
    case EventKind::Mouse: MouseHostMove(m, ev.x, ev.y, ev.buttons); break;
    case EventKind::Type: {
      // One character at a time; both bytes of a two-byte one together.
      // Typed text comes with a scan code no key table acts on (7Fh, as the
      // terminal gives input-method text), so text that meets the menu
      // instead of a prompt is dropped rather than taken for ESC (00h).
      size_t n = TypedCharLength(ev.text, ev.textLen, *typePos);
      for (size_t i = 0; i < n; ++i) KbPush(m, KeyEvent{0x7F, ev.text[*typePos + i]});
      *typePos += n;
      break;
    }
    case EventKind::Wait: AdvanceTime(m, static_cast<int64_t>(ev.seconds) * 1000); break;
    case EventKind::Snap: break;
  }
}

namespace {

// Delivers one step of the current event.
void ApplyStep(HeadlessHost& h, Machine& m) {
  ScriptEvent& ev = h.ev;
  --h.stepsLeft;
  if (ev.kind != EventKind::Snap) return ApplyInputStep(m, ev, &h.typePos);
  char err[512];
  // Checked again here: a streamed script was not read ahead, and the
  // folder may have gone since the start.
  if (!SnapshotDirUsable(h.snapDir, err, sizeof err) || !WriteSnapshot(m, h.snapDir, ev.name, err, sizeof err))
    EndPass(err);
}

}  // namespace

int HeadlessOpen(HeadlessHost& h, Machine& m, const char* qkinput, const char* snapDir, bool mouseWanted) {
  char err[512];
  h.stepsLeft = 0;
  h.typePos = 0;
  h.snapDir[0] = '\0';
  if (snapDir != nullptr && std::strlen(snapDir) >= sizeof h.snapDir) {
    std::fprintf(stderr, "qk: QKSNAP: the folder's path is too long\n");
    return 2;
  }
  if (snapDir != nullptr) std::strcpy(h.snapDir, snapDir);
  ScriptSummary sum;
  if (ScriptOpen(h.src, qkinput, err, sizeof err) != 0 || ScriptValidate(h.src, &sum, err, sizeof err) != 0) {
    std::fprintf(stderr, "%s\n", err);
    ScriptClose(h.src);
    return 2;
  }
  if (sum.hasSnap && !SnapshotDirUsable(snapDir, err, sizeof err)) {
    std::fprintf(stderr, "%s\n", err);
    ScriptClose(h.src);
    return 2;
  }
  if (sum.hasMouse || mouseWanted) {
    m.mouse.present = true;
    m.mouse.buttonsCount = 2;
  }
  m.host.ctx = &h;
  m.host.poll = HeadlessPoll;
  m.host.present = Present;
  return 0;
}

void HeadlessClose(HeadlessHost& h, Machine& m) {
  ScriptClose(h.src);
  m.host = HostOps{};
}

void HeadlessPoll(void* ctx, Machine& m, int idlePolls) {
  HeadlessHost& h = *static_cast<HeadlessHost*>(ctx);
  // A key left waiting by a loop that reads only the pointer (a drag, the
  // wait for the buttons' release) is no news to its pointer polls, so such
  // a loop still becomes idle and the event it waits for comes.
  if (idlePolls < kIdlePolls) return;
  if (h.stepsLeft == 0) {
    char err[512];
    int r = ScriptNext(h.src, &h.ev, err, sizeof err);
    if (r < 0) EndPass(err);
    if (r == 0) {
      ScriptConsumeAll(h.src);
      EndPass("input script ended");
    }
    // The line is taken as soon as its first step is delivered, so a pass
    // that ends on it leaves the next pass the line after.
    ScriptConsume(h.src);
    h.stepsLeft = h.ev.count;
    h.typePos = 0;
  }
  ApplyStep(h, m);
  m.idlePolls = 0;
}

int HeadlessBackendOpen(Machine& m) {
  const char* mouse = std::getenv("QKMOUSE");
  auto* h = new HeadlessHost();
  int code = HeadlessOpen(*h, m, std::getenv("QKINPUT"), std::getenv("QKSNAP"),
                          mouse != nullptr && std::strcmp(mouse, "1") == 0);
  if (code != 0) delete h;
  else m.host.close = HeadlessBackendClose;
  return code;
}

void HeadlessBackendClose(Machine& m) {
  // The host object is found through the machine it was installed in.
  if (m.host.poll != HeadlessPoll) return;
  auto* h = static_cast<HeadlessHost*>(m.host.ctx);
  HeadlessClose(*h, m);
  delete h;
}

}  // namespace qk

#include "platform/deliver.h"

#include "platform/machine.h"

namespace qk {

namespace {

constexpr int kCap = static_cast<int>(sizeof(KeyDelivery::item) / sizeof(ModelInput));

// Input handed over is news to every kind of poll: a key delivered
// during a pointer poll must not find the SHIFT poll after it asleep until
// the next input (which would then arrive with it, and be flushed with it).
void InputArrived(Machine& m) {
  for (int& k : m.idleByKind) k = 0;
  m.idlePolls = 0;
}

}  // namespace

void DeliveryInit(KeyDelivery& d) {
  d.head = 0;
  d.count = 0;
  d.pollsSinceShift = kPollsAfterShift;
  d.blockedSinceMs = -1;
}

int DeliveryRoom(const KeyDelivery& d) { return kCap - d.count; }

void DeliveryAdd(KeyDelivery& d, const ModelInputs& in) {
  for (int i = 0; i < in.n; ++i) {
    if (d.count >= kCap) return;
    d.item[(d.head + d.count) % kCap] = in.item[i];
    ++d.count;
  }
}

bool ShiftChangeMayGo(const Machine& m, int64_t nowMs, int64_t& blockedSinceMs) {
  if (m.kb.count > 0) {
    if (blockedSinceMs < 0) blockedSinceMs = nowMs;
    if (nowMs - blockedSinceMs < kShiftWaitMs) return false;
  }
  blockedSinceMs = -1;
  return true;
}

int DeliveryDropKeys(KeyDelivery& d) {
  int kept = 0, keys = 0;
  for (int i = 0; i < d.count; ++i) {
    const ModelInput x = d.item[(d.head + i) % kCap];
    if (x.kind == ModelInput::Shift) d.item[(d.head + kept++) % kCap] = x;
    else if (x.kind == ModelInput::Key) ++keys;
  }
  d.count = kept;
  return keys;
}

void DeliveryRun(KeyDelivery& d, Machine& m, int64_t nowMs) {
  if (d.pollsSinceShift < kPollsAfterShift) ++d.pollsSinceShift;
  // Keys go over one at a time, each once the program has taken the one
  // before: a burst (a paste, keys bunched up over ssh) then reaches the
  // program as typed, and a type-ahead flush after a move drops none of it.
  // The pointer and the bell pass keys held back (a drag must see its
  // release while a key waits); a SHIFT change never does.
  int i = 0;
  while (i < d.count) {
    const int at = (d.head + i) % kCap;
    const ModelInput x = d.item[at];
    bool held = false;
    if (x.kind == ModelInput::Key) {
      held = m.kb.count > 0 || d.pollsSinceShift < kPollsAfterShift;
      if (!held) KbPush(m, x.ev);
    } else if (x.kind == ModelInput::Shift) {
      if (i > 0 || !ShiftChangeMayGo(m, nowMs, d.blockedSinceMs)) return;
      KbSetShift(m, x.down);
      d.pollsSinceShift = 0;
    } else if (x.kind == ModelInput::Bell) {
      ++m.con.bells;
    } else {
      MouseHostMove(m, x.x, x.y, x.buttons);
    }
    if (held) {
      ++i;
      continue;
    }
    // Out of the queue; what came after it closes up.
    for (int k = i; k + 1 < d.count; ++k) d.item[(d.head + k) % kCap] = d.item[(d.head + k + 1) % kCap];
    --d.count;
    InputArrived(m);
  }
}

}  // namespace qk

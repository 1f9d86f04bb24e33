/*
 * A ring queue holds inputs until DeliveryRun, called on each poll, passes them to the machine
 * strictly from the head. When the front input must wait, the run ends and everything behind it
 * waits too, pointer moves included. DeliveryInit must run first.
 */
#include "platform/deliver.h"

#include "platform/machine.h"

namespace qk {

namespace {

constexpr int kCap = static_cast<int>(sizeof(KeyDelivery::item) / sizeof(ModelInput));

}  // namespace

void DeliveryInit(KeyDelivery& d) {
  d.head = 0;
  d.count = 0;
  d.pollsSinceShift = kPollsAfterShift;
  d.blockedSinceMs = -1;
}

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

void DeliveryRun(KeyDelivery& d, Machine& m, int64_t nowMs) {
  // Counted before the queue is worked: after a SHIFT change, the next two polls hold a key back
  // and the third, reaching kPollsAfterShift, lets it go.
  if (d.pollsSinceShift < kPollsAfterShift) ++d.pollsSinceShift;
  while (d.count > 0) {
    const ModelInput& x = d.item[d.head];
    if (x.kind == ModelInput::Key) {
      if (d.pollsSinceShift < kPollsAfterShift) return;
      KbPush(m, x.ev);
    } else if (x.kind == ModelInput::Shift) {
      if (!ShiftChangeMayGo(m, nowMs, d.blockedSinceMs)) return;
      KbSetShift(m, x.down);
      d.pollsSinceShift = 0;
    } else {
      MouseHostMove(m, x.x, x.y, x.buttons);
    }
    d.head = (d.head + 1) % kCap;
    --d.count;
  }
}

}  // namespace qk

// Hands the model its inputs in an order the program can follow. A poll
// answers one question (the pointer, SHIFT, a waiting key), so a SHIFT
// change and a key that arrive together could meet the wrong key table: a
// key after a SHIFT change waits until the program has polled a few times
// (and so has seen SHIFT), and a SHIFT change after a key waits until the
// program has taken the key.
#pragma once
#include <cstdint>

#include "platform/tty/tty_input.h"

namespace qk {

struct Machine;

inline constexpr int kPollsAfterShift = 3;   // one turn of the menu's loop
inline constexpr int kShiftWaitMs = 200;     // a key nobody takes holds SHIFT no longer

struct TtyDelivery {
  ModelInput item[128];
  int head, count;
  int pollsSinceShift;
  int64_t blockedSinceMs;  // -1 when not blocked
};

void TtyDeliveryInit(TtyDelivery& d);
// Queues inputs; a full queue drops the newest, as a full type-ahead does.
void TtyDeliveryAdd(TtyDelivery& d, const ModelInputs& in);
// Called on every poll of the program: delivers what may go now.
void TtyDeliveryRun(TtyDelivery& d, Machine& m, int64_t nowMs);
inline bool TtyDeliveryPending(const TtyDelivery& d) { return d.count > 0; }

}  // namespace qk

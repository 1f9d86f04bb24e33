// Hands the model its inputs in an order the program can follow, for every
// backend that takes keys from a person (the terminal, the window). A poll
// answers one question (the pointer, SHIFT, a waiting key), so a SHIFT
// change and a key that arrive together could meet the wrong key table: a
// key after a SHIFT change waits until the program has polled a few times
// (and so has seen SHIFT), and a SHIFT change after a key waits until the
// program has taken the key.
#pragma once
#include <cstdint>

#include "platform/input.h"

namespace qk {

struct Machine;

inline constexpr int kPollsAfterShift = 3;   // one turn of the menu's loop
inline constexpr int kShiftWaitMs = 200;     // a key nobody takes holds SHIFT no longer

// What a backend tells the machine model.
struct ModelInput {
  enum Kind : uint8_t { Key, Shift, Pointer, Bell } kind;  // Bell: a character nothing can take
  KeyEvent ev;      // Key
  bool down;        // Shift
  int x, y, buttons;  // Pointer: model pixels, bit 0 left, bit 1 right
};

struct ModelInputs {
  ModelInput item[8];
  int n;
};

// Whether a SHIFT change may reach the model now: no key typed before it is
// still waiting, or it has waited kShiftWaitMs for them. blockedSinceMs
// (-1 when nothing waits) keeps when the waiting began.
bool ShiftChangeMayGo(const Machine& m, int64_t nowMs, int64_t& blockedSinceMs);

struct KeyDelivery {
  ModelInput item[128];
  int head, count;
  int pollsSinceShift;
  int64_t blockedSinceMs;  // -1 when not blocked
};

void DeliveryInit(KeyDelivery& d);
// Queues inputs; a full queue drops the newest, as a full type-ahead does.
void DeliveryAdd(KeyDelivery& d, const ModelInputs& in);
// Drops every key, pointer report and bell waiting (SHIFT changes stay, so
// SHIFT never sticks); returns the number of keys dropped.
int DeliveryDropKeys(KeyDelivery& d);
// Free places in the queue.
int DeliveryRoom(const KeyDelivery& d);
// Called on every poll of the program: delivers what may go now. Keys go
// one at a time, each once the program has taken the one before.
void DeliveryRun(KeyDelivery& d, Machine& m, int64_t nowMs);
inline bool DeliveryPending(const KeyDelivery& d) { return d.count > 0; }

}  // namespace qk

// How a pass of the menu reaches the window that the batch processor keeps
// open for the whole loop. The loop's descriptor (QK_WINDOW_FD, a
// SOCK_SEQPACKET socket) takes one message per pass: a hello carrying the
// pass's own socket and its screen (a shared memory of kScreenRgbBytes).
// On its own socket the pass then sends requests, one at a time; Open,
// Events and Present and Position are answered.
#pragma once
#include <cstdint>

#include "platform/modules/window/window_api.h"

namespace qk {

inline constexpr const char* kWindowFdVar = "QK_WINDOW_FD";
inline constexpr uint32_t kWireHello = 0x514B5701;  // "QKW" and the protocol's version

enum class WireOp : uint32_t { Open = 1, Events, Present, Warp, HostPointer, Position, Close };

struct WireRequest {
  WireOp op;
  int32_t a, b;  // Events: cap, waitMs; Warp: x, y; HostPointer: shown
};

inline constexpr int kWireEvents = 64;

struct WireReply {
  int32_t ok;    // Open: 1 when the window takes the pass
  int32_t x, y;  // Position
  int32_t count; // Events
  WindowEvent events[kWireEvents];
};

}  // namespace qk

// How a pass of the menu reaches the window that the batch processor keeps
// open for the whole loop. The loop's descriptor (QK_WINDOW_FD, a
// SOCK_SEQPACKET socket that only the passes inherit) takes one message per
// pass: a hello carrying the pass's own socket and its screen (a WireScreen
// in a memfd sealed against shrinking). On its own socket the pass then
// sends requests, one at a time; Open, Events, Screen and Position are
// answered. The window composes the screen with fonts it loaded once, so a
// pass never loads them. The owner trusts no client: a screen that could
// shrink is refused, every field is checked before use, and a client that
// does not read its answers is dropped.
#pragma once
#include <cstdint>

#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/text_plane.h"
#include "platform/window/module/window_api.h"

namespace qk {

inline constexpr const char* kWindowFdVar = "QK_WINDOW_FD";
inline constexpr uint32_t kWireHello = 0x514B5701;  // "QKW" and the protocol's version

enum class WireOp : uint32_t { Open = 1, Events, Screen, Warp, HostPointer, Position, Close, Bell };

// What the compositor reads of a pass's machine, and the pointer over it.
struct WireScreen {
  uint16_t ch[kCells];
  uint8_t attr[kCells];
  uint8_t pixels[kGfxHeight][kGfxRowBytes];  // the displayed page
  PaletteEntry palette[16];
  MouseDriver mouse;
  int32_t cursorCol, cursorRow;
  bool analog16, cursorShown, blinkOn;
};

struct WireRequest {
  WireOp op;
  int32_t a, b;  // Events: cap, waitMs; Warp: x, y; HostPointer: shown
};

inline constexpr int kWireEvents = 64;

// Open's answer, and the first message a refused pass finds on its socket.
enum WireOpen : int32_t { kWireClosing = 0, kWireTaken = 1, kWireBusy = 2, kWireRefused = 3 };
inline constexpr int kWirePasses = 4;  // connections the window serves at once

struct WireReply {
  int32_t ok;    // Open: a WireOpen
  int32_t x, y;  // Position
  int32_t count; // Events
  WindowEvent events[kWireEvents];
};

}  // namespace qk

// Terminal events turned into what the machine model is told: keys, the
// SHIFT state and the pointer. Keeps the SHIFT emulation for terminals that
// do not report SHIFT itself.
//
// SHIFT without the kitty protocol: a key that SHIFT is part of typing
// (SHIFT+F1..F10, the SHIFT forms of the digit row, "+" "<" ">" "?") holds
// SHIFT down, delivers its key, and lets SHIFT go kEmulatedShiftMs later, so
// the SHIFT overlay shows; a key typed without SHIFT lets it go at once.
// F12 latches SHIFT down until F12 comes again. With the kitty protocol
// SHIFT is what the terminal reports (and F12 still latches).
#pragma once
#include <cstdint>

#include "platform/deliver.h"
#include "platform/input.h"
#include "platform/pc_keys.h"
#include "platform/tty/tty_parse.h"

namespace qk {

// The most model inputs one terminal event gives (a SHIFT change and the
// two bytes of a character; a pointer release, a SHIFT change and ESC).
inline constexpr int kMaxInputsPerEvent = 3;

// How long an emulated SHIFT stays down after the key typed with it.
inline constexpr int kEmulatedShiftMs = 300;

struct TtyInput {
  PcLayout layout;
  bool kitty;          // the terminal reports SHIFT press and release
  bool shiftTold;      // what the model was last told
  bool physicalShift;  // kitty: SHIFT held on the keyboard
  bool latched;        // F12
  bool held;           // emulated hold running
  int64_t releaseAtMs;
  int buttons;
  int lastX, lastY;    // the pointer's last model position
  bool pixels;         // mouse reports are pixels (cell size below)
  int cellW, cellH;
  int foldedRow;       // the text row the terminal does not show; -1 none
};

void TtyInputInit(TtyInput& in, PcLayout layout);
// One terminal event; the model inputs it gives are appended to out.
void TtyInputEvent(TtyInput& in, const TtyEvent& e, int64_t nowMs, ModelInputs& out);
// Time passes: ends an emulated SHIFT hold that has run out.
void TtyInputTick(TtyInput& in, int64_t nowMs, ModelInputs& out);
// Milliseconds until TtyInputTick has something to do; -1 for never.
int TtyInputDeadline(const TtyInput& in, int64_t nowMs);

}  // namespace qk

#include "platform/tty/tty_input.h"

#include "platform/sjis.h"
#include "platform/tty/tty_layout.h"

namespace qk {

namespace {

void Add(ModelInputs& out, const ModelInput& i) {
  if (out.n < static_cast<int>(sizeof out.item / sizeof out.item[0])) out.item[out.n++] = i;
}

void TellShift(TtyInput& in, bool down, ModelInputs& out) {
  // Only changes are passed on, so "!" followed by "@" gives one SHIFT press and two keys.
  if (in.shiftTold == down) return;
  in.shiftTold = down;
  Add(out, ModelInput{ModelInput::Shift, KeyEvent{0, 0}, down, 0, 0, 0});
}

void TellKey(ModelInputs& out, KeyEvent e) { Add(out, ModelInput{ModelInput::Key, e, false, 0, 0, 0}); }

// Ctrl+C is no key of the menu's (the terminal has no break key to give):
// only its character reaches the program, which line input takes as
// leaving the prompt.
constexpr uint8_t kCtrlC = 0x03;
KeyEvent CtrlCKey() { return KeyEvent{kPc98TextOnly, kCtrlC}; }

bool WantShift(const TtyInput& in) { return in.latched || in.physicalShift || in.held; }

// A key typed with SHIFT as part of it: hold SHIFT around it.
void HoldShift(TtyInput& in, int64_t nowMs, ModelInputs& out) {
  // With kitty the terminal reports the release itself, so no timer is started.
  if (!in.kitty) {
    in.held = true;
    // Each further shifted key moves the release: keys at 1000 and 1200 end the hold at 1500.
    in.releaseAtMs = nowMs + kEmulatedShiftMs;
  }
  TellShift(in, true, out);
}

// A key typed without SHIFT ends an emulated hold first, so it meets the
// menu's normal key table.
void DropHold(TtyInput& in, ModelInputs& out) {
  // Cleared before WantShift looks at it, or the hold would keep itself alive. A latch or a
  // physical SHIFT still keeps SHIFT down.
  in.held = false;
  TellShift(in, WantShift(in), out);
}

void ToggleLatch(TtyInput& in, ModelInputs& out) {
  in.latched = !in.latched;
  in.held = false;
  TellShift(in, WantShift(in), out);
}

void TypedText(uint32_t u, ModelInputs& out) {
  uint16_t c = UnicodeToSjis(u);
  if (c == 0) {  // nothing Shift-JIS can hold: the bell, as for a full line
    Add(out, ModelInput{ModelInput::Bell, KeyEvent{0, 0}, false, 0, 0, 0});
    return;
  }
  if (c > 0xFF) TellKey(out, KeyEvent{kPc98TextOnly, static_cast<uint8_t>(c >> 8)});
  TellKey(out, KeyEvent{kPc98TextOnly, static_cast<uint8_t>(c)});
}

// ESC always reaches the menu's normal table at once: a SHIFT press or a
// mouse press whose release never came (a terminal that lost it, stray
// bytes) would otherwise hold it back until the release. SHIFT+ESC and a
// drag with ESC mean nothing, so ESC first lets both go.
void EscLetsGo(TtyInput& in, ModelInputs& out) {
  in.physicalShift = false;
  in.latched = false;
  in.held = false;
  TellShift(in, false, out);
  if (in.buttons != 0) {
    in.buttons = 0;
    Add(out, ModelInput{ModelInput::Pointer, KeyEvent{0, 0}, false, in.lastX, in.lastY, 0});
  }
}

void OnKey(TtyInput& in, const TtyEvent& e, int64_t nowMs, ModelInputs& out) {
  if (e.action == 3) return;  // releases of keys other than SHIFT do nothing
  if (e.key == PcKey::Escape) {
    EscLetsGo(in, out);
    TellKey(out, PcKeyToPc98(e.key, false).ev);
    return;
  }
  bool shifted = (e.mods & kModShift) != 0;
  PcKeyAction a = PcKeyToPc98(e.key, shifted || in.latched);
  if (a.kind == PcKeyAction::ShiftLatch) {
    if (e.action == 1) ToggleLatch(in, out);
    return;
  }
  if (a.kind == PcKeyAction::Nothing) return;
  if (in.kitty) in.physicalShift = shifted;
  if (shifted) HoldShift(in, nowMs, out);
  else DropHold(in, out);
  TellKey(out, PcKeyToPc98(e.key, in.shiftTold).ev);
}

void OnKittyChar(TtyInput& in, const TtyEvent& e, ModelInputs& out) {
  if (e.action == 3) return;
  if (e.mods & kModCtrl) {  // Ctrl+Z, Ctrl+\ and the rest do nothing
    if (e.ch == 'c' && !(e.mods & kModAlt)) {
      in.physicalShift = (e.mods & kModShift) != 0;
      TellShift(in, WantShift(in), out);
      TellKey(out, CtrlCKey());
    }
    return;
  }
  bool shifted = (e.mods & kModShift) != 0;
  in.physicalShift = shifted;
  TellShift(in, WantShift(in), out);
  if (e.ch >= 0x80) {
    TypedText(e.ch, out);
    return;
  }
  uint8_t base = static_cast<uint8_t>(e.ch);
  if (e.mods & kModAlt) {
    KeyEvent k;
    if (PcAltChar(base, &k)) TellKey(out, k);
    return;
  }
  uint32_t typed = e.ch;
  if (shifted) {
    if (e.shifted) typed = e.shifted;
    else if (base >= 'a' && base <= 'z') typed = base - 32u;
  }
  KeyEvent k;
  if (!Pc98KeyForChar(base, &k)) {
    if (typed < 0x80) TellKey(out, KeyEvent{kPc98TextOnly, static_cast<uint8_t>(typed)});
    else TypedText(typed, out);
    return;
  }
  k.ch = typed < 0x80 ? static_cast<uint8_t>(typed) : 0;
  TellKey(out, k);
}

void OnTypedChar(TtyInput& in, const TtyEvent& e, int64_t nowMs, ModelInputs& out) {
  if (e.ch >= 0x80) {
    DropHold(in, out);
    TypedText(e.ch, out);
    return;
  }
  uint8_t c = static_cast<uint8_t>(e.ch);
  if (e.mods & kModAlt) {
    KeyEvent k;
    if (PcAltChar(c, &k)) {
      DropHold(in, out);
      TellKey(out, k);
    }
    return;
  }
  if (c == kCtrlC) {
    DropHold(in, out);
    TellKey(out, CtrlCKey());
    return;
  }
  TypedKey t = PcTypedChar(c, in.layout);
  if (!t.valid) return;  // other control characters: Ctrl+Z, Ctrl+\ do nothing
  if (t.shifted) HoldShift(in, nowMs, out);
  else DropHold(in, out);
  TellKey(out, t.ev);
}

void OnMouse(TtyInput& in, const TtyEvent& e, ModelInputs& out) {
  int code = e.button;
  int which = code & 3;
  bool motion = (code & 32) != 0;
  bool wheel = (code & 64) != 0;
  int bit = which == 0 ? 1 : which == 2 ? 2 : 0;
  if (!wheel) {
    if (motion) {
      if (which == 3) in.buttons = 0;  // moving with nothing held: nothing is
      else in.buttons |= bit;
    } else if (e.pressed) {
      in.buttons |= bit;
    } else {
      in.buttons &= ~bit;
    }
  }
  int col = e.x - 1, row = e.y - 1;
  int x, y;
  if (in.pixels && in.cellW > 0 && in.cellH > 0) {
    // The rows below a folded one show the text row after theirs.
    if (row >= 0 && TextRowOfTerminalRow(row / in.cellH, in.foldedRow) != row / in.cellH) row += in.cellH;
    x = col * 8 / in.cellW;
    y = row * 16 / in.cellH;
  } else {
    row = TextRowOfTerminalRow(row, in.foldedRow);
    x = col * 8 + 4;
    y = row * 16 + 8;
  }
  x = x < 0 ? 0 : x > 639 ? 639 : x;
  y = y < 0 ? 0 : y > 399 ? 399 : y;
  in.lastX = x;
  in.lastY = y;
  Add(out, ModelInput{ModelInput::Pointer, KeyEvent{0, 0}, false, x, y, in.buttons});
}

}  // namespace

void TtyInputInit(TtyInput& in, PcLayout layout) {
  in = TtyInput{};
  in.layout = layout;
  in.foldedRow = -1;
}

void TtyInputEvent(TtyInput& in, const TtyEvent& e, int64_t nowMs, ModelInputs& out) {
  switch (e.kind) {
    case TtyEvKind::Key: OnKey(in, e, nowMs, out); break;
    case TtyEvKind::Char:
      if (e.kitty) OnKittyChar(in, e, out);
      else OnTypedChar(in, e, nowMs, out);
      break;
    case TtyEvKind::Shift:
      in.physicalShift = e.action != 3;
      in.held = false;
      TellShift(in, WantShift(in), out);
      break;
    case TtyEvKind::Mouse: OnMouse(in, e, out); break;
    default: break;
  }
}

void TtyInputTick(TtyInput& in, int64_t nowMs, ModelInputs& out) {
  if (in.held && nowMs >= in.releaseAtMs) {
    in.held = false;
    TellShift(in, WantShift(in), out);
  }
}

int TtyInputDeadline(const TtyInput& in, int64_t nowMs) {
  if (!in.held) return -1;
  int64_t left = in.releaseAtMs - nowMs;
  // An overdue hold gives 0, since a negative result would read as nothing to wait for.
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace qk

/*
 * Turns each SDL event into up to three window events, a waiting key first. The state between
 * events lives in the caller's Translator: both SHIFT keys, the buttons, the pointer's last
 * position and one character key that waits for its text. Keys are looked up by position and then
 * by symbol; a printable key found in neither table waits. Call Flush once the queue is empty, or
 * a key that types nothing, such as Ctrl+C, stays held until the next event. Pointer positions
 * pass through the placement to become screen pixels.
 */
#include "platform/window/module/translate.h"

#include <algorithm>
#include <cstring>

namespace qk::window {

namespace {

WindowEvent Ev(WindowEvent::Kind kind) {
  WindowEvent e{};
  e.kind = kind;
  return e;
}

WindowEvent PointerEv(Translator& t, int wx, int wy) {
  WindowEvent e = Ev(WindowEvent::Pointer);
  WindowToScreen(t.place, wx, wy, &e.x, &e.y);
  t.lastX = e.x;
  t.lastY = e.y;
  e.buttons = t.buttons;
  return e;
}

// Takes screen pixels as they are, for when no new position came; PointerEv would put them through
// the placement a second time.
WindowEvent PointerAt(Translator& t, int x, int y) {
  WindowEvent e = Ev(WindowEvent::Pointer);
  e.x = x;
  e.y = y;
  e.buttons = t.buttons;
  return e;
}

// 0 stands for a button the program has no bit for, such as the middle one; Translate then drops
// the event, position included.
int ButtonBit(uint8_t button) {
  if (button == SDL_BUTTON_LEFT) return 1;
  if (button == SDL_BUTTON_RIGHT) return 2;
  return 0;
}

struct ScanKey {
  SDL_Scancode sc;
  PcKey key;
};

// By position, so the keypad stays the keypad whatever NumLock says and
// the Japanese conversion keys are found on layouts that give them no
// key symbol.
constexpr ScanKey kScanKeys[] = {
    {SDL_SCANCODE_KP_0, PcKey::Kp0}, {SDL_SCANCODE_KP_1, PcKey::Kp1},
    {SDL_SCANCODE_KP_2, PcKey::Kp2}, {SDL_SCANCODE_KP_3, PcKey::Kp3},
    {SDL_SCANCODE_KP_4, PcKey::Kp4}, {SDL_SCANCODE_KP_5, PcKey::Kp5},
    {SDL_SCANCODE_KP_6, PcKey::Kp6}, {SDL_SCANCODE_KP_7, PcKey::Kp7},
    {SDL_SCANCODE_KP_8, PcKey::Kp8}, {SDL_SCANCODE_KP_9, PcKey::Kp9},
    {SDL_SCANCODE_KP_PERIOD, PcKey::KpDecimal}, {SDL_SCANCODE_KP_ENTER, PcKey::KpEnter},
    {SDL_SCANCODE_KP_PLUS, PcKey::KpPlus}, {SDL_SCANCODE_KP_MINUS, PcKey::KpMinus},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::KpMultiply}, {SDL_SCANCODE_KP_DIVIDE, PcKey::KpDivide},
    {SDL_SCANCODE_KP_EQUALS, PcKey::KpEqual}, {SDL_SCANCODE_KP_COMMA, PcKey::KpComma},
    {SDL_SCANCODE_INTERNATIONAL4, PcKey::Henkan}, {SDL_SCANCODE_INTERNATIONAL5, PcKey::Muhenkan},
};

struct SymKey {
  SDL_Keycode sym;
  PcKey key;
};

constexpr SymKey kSymKeys[] = {
    {SDLK_ESCAPE, PcKey::Escape}, {SDLK_RETURN, PcKey::Return},
    {SDLK_BACKSPACE, PcKey::Backspace}, {SDLK_TAB, PcKey::Tab},
    {SDLK_UP, PcKey::Up}, {SDLK_DOWN, PcKey::Down}, {SDLK_LEFT, PcKey::Left},
    {SDLK_RIGHT, PcKey::Right}, {SDLK_HOME, PcKey::Home}, {SDLK_END, PcKey::End},
    {SDLK_INSERT, PcKey::Insert}, {SDLK_DELETE, PcKey::Delete},
    {SDLK_PAGEUP, PcKey::PageUp}, {SDLK_PAGEDOWN, PcKey::PageDown},
    {SDLK_F1, PcKey::F1}, {SDLK_F2, PcKey::F2}, {SDLK_F3, PcKey::F3},
    {SDLK_F4, PcKey::F4}, {SDLK_F5, PcKey::F5}, {SDLK_F6, PcKey::F6},
    {SDLK_F7, PcKey::F7}, {SDLK_F8, PcKey::F8}, {SDLK_F9, PcKey::F9},
    {SDLK_F10, PcKey::F10}, {SDLK_F11, PcKey::F11}, {SDLK_F12, PcKey::F12},
};

bool IsShiftSym(SDL_Keycode sym) { return sym == SDLK_LSHIFT || sym == SDLK_RSHIFT; }

WindowEvent ShiftEv(const Translator& t) {
  WindowEvent e = Ev(WindowEvent::Shift);
  e.down = t.leftShift || t.rightShift;
  return e;
}

}  // namespace

// With scale 2 and offX 20, window column 421 becomes (421 - 20) / 2 = 200, and 1300 becomes 640,
// which is clamped to 639.
void WindowToScreen(const Placement& p, int wx, int wy, int* x, int* y) {
  const int scale = std::max(p.scale, 1);
  // Positions left of or above the screen divide towards zero the wrong
  // way; the clamp puts them on the edge, as the bars around a scaled
  // screen should.
  *x = std::clamp((wx - p.offX) / scale, 0, 639);
  *y = std::clamp((wy - p.offY) / scale, 0, 399);
  if (wx < p.offX) *x = 0;
  if (wy < p.offY) *y = 0;
}

// With NumLock off, keypad 7 may carry the symbol for Home; searching the positions first still
// makes it Kp7.
PcKey KeyOf(SDL_Scancode sc, SDL_Keycode sym) {
  for (const ScanKey& k : kScanKeys)
    if (k.sc == sc) return k.key;
  for (const SymKey& k : kSymKeys)
    if (k.sym == sym) return k.key;
  return PcKey::None;
}

int Flush(Translator& t, WindowEvent* out) {
  if (!t.pending) return 0;
  t.pending = false;
  *out = t.pendingEv;
  return 1;
}

int Translate(Translator& t, const SDL_Event& e, WindowEvent* out) {
  // Only the text of the key just pressed joins it; anything else first
  // lets the key go as it is.
  int n = e.type == SDL_TEXTINPUT ? 0 : Flush(t, out);
  // n is already 1 if a waiting key went out, and the cases append after it. The most is 3: that
  // key, then the SHIFT and button releases of a lost focus.
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keysym& k = e.key.keysym;
      const bool down = e.type == SDL_KEYDOWN;
      if (IsShiftSym(k.sym)) {
        bool& side = k.sym == SDLK_LSHIFT ? t.leftShift : t.rightShift;
        if (side == down) break;  // a held SHIFT repeats: nothing new
        side = down;
        out[n++] = ShiftEv(t);
        break;
      }
      // Other releases bring no event of their own, though one has already let a waiting key go.
      if (!down) break;
      const bool ctrl = (k.mod & KMOD_CTRL) != 0, alt = (k.mod & KMOD_ALT) != 0;
      PcKey key = KeyOf(k.scancode, k.sym);
      if (key != PcKey::None) {
        WindowEvent ev = Ev(WindowEvent::Key);
        ev.key = key;
        ev.ctrl = ctrl;
        ev.alt = alt;
        out[n++] = ev;
      } else if (k.sym >= 0x20 && k.sym < 0x7F) {
        // Held in t instead of written to out. typed stays 0 from Ev until text joins it.
        t.pending = true;
        t.pendingEv = Ev(WindowEvent::Char);
        t.pendingEv.ch = static_cast<uint8_t>(k.sym);
        t.pendingEv.ctrl = ctrl;
        t.pendingEv.alt = alt;
      }
      break;
    }
    case SDL_TEXTINPUT: {
      const char* s = e.text.text;
      size_t len = strnlen(s, sizeof e.text.text);
      // typed is one byte, so a single ASCII character is all that can join the key.
      if (t.pending && len == 1 && static_cast<uint8_t>(s[0]) < 0x80) {
        t.pendingEv.typed = static_cast<uint8_t>(s[0]);
        n += Flush(t, out);
        break;
      }
      n += Flush(t, out);
      if (len == 0) break;
      WindowEvent ev = Ev(WindowEvent::Text);
      // Ev zeroed text and at most 31 of its 32 bytes are filled, so the closing NUL remains.
      std::memcpy(ev.text, s, std::min(len, sizeof ev.text - 1));
      out[n++] = ev;
      break;
    }
    case SDL_MOUSEMOTION:
      out[n++] = PointerEv(t, e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int bit = ButtonBit(e.button.button);
      if (bit == 0) break;
      // The bits change before PointerEv copies them: left down gives 1, right down as well gives
      // 3, left up again gives 2.
      if (e.type == SDL_MOUSEBUTTONDOWN) t.buttons |= bit;
      else t.buttons &= ~bit;
      out[n++] = PointerEv(t, e.button.x, e.button.y);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out[n++] = Ev(WindowEvent::Close); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          out[n++] = Ev(WindowEvent::Redraw);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Releases while another window has the keyboard never reach us:
          // a SHIFT or button held when the focus left counts as let go.
          if (t.leftShift || t.rightShift) {
            t.leftShift = t.rightShift = false;
            out[n++] = ShiftEv(t);
          }
          if (t.buttons != 0) {
            // Cleared first so that the event reports no buttons; a focus event brings no
            // position, so the last one known serves.
            t.buttons = 0;
            out[n++] = PointerAt(t, t.lastX, t.lastY);
          }
          break;
        default: break;
      }
      break;
    default: break;
  }
  return n;
}

}  // namespace qk::window

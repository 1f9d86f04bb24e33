// The command terminal: libvterm reads the sequences the commands send and
// keeps the 80 x 25 screen; the program maps its cells onto the text plane.
#include "platform/window/module/terminal.h"

#include <vterm.h>

#include <cstring>

#include "platform/window/module/x_bell.h"

namespace qk::window {

namespace {

// The one terminal of the process. vt stays null until TermOpen succeeds, and each entry point
// below tests it first.
struct Term {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  // Starts true so that the first TermScreen copies a full view; the callbacks set it and
  // TermScreen clears it.
  bool changed = true;
  bool cursorShown = true;
  // The state TermMouse last passed on. No cell is at -1, so the first call counts as a move even
  // to row 0, column 0.
  int mouseRow = -1, mouseCol = -1, mouseButtons = 0;
};

Term& T() {
  static Term t;
  return t;
}

int OnDamage(VTermRect, void*) {
  T().changed = true;
  return 1;
}

int OnMoveCursor(VTermPos, VTermPos, int visible, void*) {
  Term& t = T();
  t.changed = true;
  t.cursorShown = visible != 0;
  return 1;
}

int OnProp(VTermProp prop, VTermValue* val, void*) {
  Term& t = T();
  if (prop == VTERM_PROP_CURSORVISIBLE) t.cursorShown = val->boolean != 0;
  t.changed = true;
  return 1;
}

// A command's BEL rings the window's bell, as a terminal emulator's does.
int OnBell(void*) {
  WindowBell();
  return 1;
}

constexpr VTermScreenCallbacks kCallbacks{OnDamage, nullptr, OnMoveCursor, OnProp, OnBell, nullptr, nullptr, nullptr};

// Reads until out is full or libvterm has no more. What does not fit stays in its buffer and comes
// first in the next call.
size_t TakeOutput(char* out, size_t cap) {
  size_t n = 0;
  while (n < cap) {
    size_t got = vterm_output_read(T().vt, out + n, cap - n);
    if (got == 0) break;
    n += got;
  }
  return n;
}

VTermKey KeyOf(PcKey k) {
  switch (k) {
    case PcKey::Escape: return VTERM_KEY_ESCAPE;
    case PcKey::Return: return VTERM_KEY_ENTER;
    case PcKey::Backspace: return VTERM_KEY_BACKSPACE;
    case PcKey::Tab: return VTERM_KEY_TAB;
    case PcKey::Up: return VTERM_KEY_UP;
    case PcKey::Down: return VTERM_KEY_DOWN;
    case PcKey::Left: return VTERM_KEY_LEFT;
    case PcKey::Right: return VTERM_KEY_RIGHT;
    case PcKey::Home: return VTERM_KEY_HOME;
    case PcKey::End: return VTERM_KEY_END;
    case PcKey::Insert: return VTERM_KEY_INS;
    case PcKey::Delete: return VTERM_KEY_DEL;
    case PcKey::PageUp: return VTERM_KEY_PAGEUP;
    case PcKey::PageDown: return VTERM_KEY_PAGEDOWN;
    case PcKey::KpEnter: return VTERM_KEY_KP_ENTER;
    case PcKey::KpDecimal: return VTERM_KEY_KP_PERIOD;
    case PcKey::KpPlus: return VTERM_KEY_KP_PLUS;
    case PcKey::KpMinus: return VTERM_KEY_KP_MINUS;
    case PcKey::KpMultiply: return VTERM_KEY_KP_MULT;
    case PcKey::KpDivide: return VTERM_KEY_KP_DIVIDE;
    case PcKey::KpEqual: return VTERM_KEY_KP_EQUAL;
    case PcKey::KpComma: return VTERM_KEY_KP_COMMA;
    default: break;
  }
  // Counts on PcKey listing F1 to F12 without a gap: F3 lies 2 past F1, so it becomes function key
  // 1 + 2 = 3. The keypad digits below work the same way from Kp0.
  if (k >= PcKey::F1 && k <= PcKey::F12)
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(1 + static_cast<int>(k) - static_cast<int>(PcKey::F1)));
  if (k >= PcKey::Kp0 && k <= PcKey::Kp9)
    return static_cast<VTermKey>(VTERM_KEY_KP_0 + static_cast<int>(k) - static_cast<int>(PcKey::Kp0));
  return VTERM_KEY_NONE;
}

// Fills either index or rgb, and the flag tells the reader which. Index 9 sets the flag and is
// stored as 9; index 196 lies beyond the 16 ANSI colours and is stored as 255, 0, 0 with the flag
// clear.
void Colour(const VTermColor& c, uint8_t indexedFlag, uint8_t* index, uint8_t rgb[3], uint8_t* flags) {
  // The conversion below rewrites its argument in place, so it gets a copy.
  VTermColor v = c;
  if (VTERM_COLOR_IS_INDEXED(&v) && v.indexed.idx < 16) {
    *flags |= indexedFlag;
    *index = v.indexed.idx;
    return;
  }
  vterm_screen_convert_color_to_rgb(T().screen, &v);
  rgb[0] = v.rgb.red;
  rgb[1] = v.rgb.green;
  rgb[2] = v.rgb.blue;
}

}  // namespace

bool TermOpen() {
  Term& t = T();
  if (t.vt != nullptr) return true;
  t.vt = vterm_new(kTermRows, kTermCols);
  if (t.vt == nullptr) return false;
  vterm_set_utf8(t.vt, 1);
  t.screen = vterm_obtain_screen(t.vt);
  vterm_screen_set_callbacks(t.screen, &kCallbacks, nullptr);
  // Full-screen programs (less, vim, top) get a screen of their own and
  // leave the commands' output as it was when they end, as in a terminal.
  vterm_screen_enable_altscreen(t.screen, 1);
  // libvterm needs a reset before its first input; the 1 asks for a hard one, which also clears
  // the screen.
  vterm_screen_reset(t.screen, 1);
  t.changed = true;
  return true;
}

size_t TermFeed(const char* bytes, size_t n, char* out, size_t cap) {
  Term& t = T();
  if (t.vt == nullptr) return 0;
  vterm_input_write(t.vt, bytes, n);
  vterm_screen_flush_damage(t.screen);
  return TakeOutput(out, cap);
}

size_t TermKey(const WindowEvent* e, bool shift, char* out, size_t cap) {
  Term& t = T();
  if (t.vt == nullptr || cap < 8) return 0;
  int mod = (shift ? VTERM_MOD_SHIFT : 0) | (e->alt ? VTERM_MOD_ALT : 0) | (e->ctrl ? VTERM_MOD_CTRL : 0);
  switch (e->kind) {
    case WindowEvent::Key: {
      VTermKey k = KeyOf(e->key);
      if (k == VTERM_KEY_NONE) return 0;
      vterm_keyboard_key(t.vt, k, static_cast<VTermModifier>(mod));
      return TakeOutput(out, cap);
    }
    case WindowEvent::Char: {
      size_t n = 0;
      if (e->alt) out[n++] = '\x1b';
      // typed carries what SHIFT and the layout made of the key, "@" for SHIFT+2 on a US keyboard.
      // ch stands in when no text came, so Ctrl+C gives 0x63 & 0x1F = 3.
      uint8_t c = e->typed != 0 ? e->typed : e->ch;
      // Control with a letter or one of @ [ \ ] ^ _ types its control code,
      // as every terminal sends it; Ctrl+C then reaches the command as a
      // signal through the terminal's line discipline.
      if (e->ctrl && ((c >= '@' && c <= '_') || (c >= 'a' && c <= 'z'))) c = static_cast<uint8_t>(c & 0x1F);
      else if (e->ctrl && c == ' ') c = 0;
      // Ctrl+Space puts a zero byte here, so the caller must go by the length.
      out[n++] = static_cast<char>(c);
      return n;
    }
    case WindowEvent::Text: {
      size_t n = strnlen(e->text, sizeof e->text);
      if (n > cap) n = cap;
      std::memcpy(out, e->text, n);
      return n;
    }
    default: return 0;
  }
}

size_t TermMouse(int row, int col, int buttons, char* out, size_t cap) {
  Term& t = T();
  if (t.vt == nullptr) return 0;
  // libvterm reports only what the command asked for (clicks, drags,
  // motion) and nothing when it asked for none.
  if (row != t.mouseRow || col != t.mouseCol) vterm_mouse_move(t.vt, row, col, VTERM_MOD_NONE);
  // The move goes first because a button call takes no position: libvterm reports the press at the
  // cell it last heard of. Going from buttons 1 to 3 changes bit 1 alone, so one press of
  // libvterm's button 3, the right one, follows.
  for (int b = 0; b < 2; ++b) {
    const int bit = 1 << b;
    if ((buttons & bit) != (t.mouseButtons & bit)) vterm_mouse_button(t.vt, b == 0 ? 1 : 3, (buttons & bit) != 0, VTERM_MOD_NONE);
  }
  t.mouseRow = row;
  t.mouseCol = col;
  t.mouseButtons = buttons;
  return TakeOutput(out, cap);
}

bool TermScreen(TermView* out) {
  Term& t = T();
  if (t.vt == nullptr || !t.changed) return false;
  t.changed = false;
  for (int row = 0; row < kTermRows; ++row) {
    for (int col = 0; col < kTermCols; ++col) {
      TermCell& c = out->cells[row * kTermCols + col];
      // The flags are ORed in below, so those of the last view must go first; a cell libvterm
      // cannot give stays blank.
      c = TermCell{};
      VTermScreenCell v;
      if (vterm_screen_get_cell(t.screen, VTermPos{row, col}, &v) == 0) continue;
      // libvterm marks the right half of a wide character with -1. Combining marks, which follow
      // in chars, are not copied.
      c.ch = v.chars[0] == static_cast<uint32_t>(-1) ? 0 : v.chars[0];
      c.width = static_cast<uint8_t>(v.width < 0 ? 1 : v.width);
      if (v.attrs.bold) c.flags |= kTermBold;
      if (v.attrs.underline) c.flags |= kTermUnderline;
      if (v.attrs.blink) c.flags |= kTermBlink;
      if (v.attrs.reverse) c.flags |= kTermReverse;
      if (VTERM_COLOR_IS_DEFAULT_FG(&v.fg)) c.flags |= kTermFgDefault;
      else Colour(v.fg, kTermFgIndexed, &c.fgIndex, c.fg, &c.flags);
      if (VTERM_COLOR_IS_DEFAULT_BG(&v.bg)) c.flags |= kTermBgDefault;
      else Colour(v.bg, kTermBgIndexed, &c.bgIndex, c.bg, &c.flags);
      // The cell a wide character covers comes back as a cell of its own
      // with no character.
      if (col > 0 && out->cells[row * kTermCols + col - 1].width == 2) c.width = 0;
    }
  }
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(t.vt), &pos);
  out->cursorRow = pos.row;
  out->cursorCol = pos.col;
  // The position query does not tell whether the cursor is visible, so this comes from what the
  // callbacks recorded.
  out->cursorShown = t.cursorShown;
  return true;
}

}  // namespace qk::window

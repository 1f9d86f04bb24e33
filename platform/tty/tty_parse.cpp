/*
 * Turns terminal input into key, character, mouse and report events, one byte at a time.
 * TtyParseByte moves the state kept in TtyParser and returns true when it has written an event;
 * the body of a CSI or SS3 sequence collects in p.buf until its final byte hands it to DispatchCsi
 * or DispatchSs3. A lone ESC looks the same as the start of a sequence, so the caller also has to
 * use TtyParserDeadline and TtyParserTimeout. TtyParserReset must come before the first byte.
 * Input with no meaning here becomes a None event, which Emit turns into false.
 */
#include "platform/tty/tty_parse.h"

namespace qk {

namespace {

// The body of a CSI sequence taken apart: "49:33;2:3" gives v[0] = 49, 33 and v[1] = 2, 3, with -1
// in the other places.
struct Params {
  char prefix;         // '<', '=', '>', '?' or 0
  char intermediate;   // '$', ' ' ... or 0
  int n;               // parameters present
  int v[8][4];         // value, then its ':' sub-parameters; -1 absent
};

void ParseParams(const uint8_t* s, int len, Params& P) {
  P.prefix = 0;
  P.intermediate = 0;
  P.n = 0;
  for (auto& row : P.v) for (int& x : row) x = -1;
  int i = 0;
  if (len > 0 && s[0] >= 0x3C && s[0] <= 0x3F) P.prefix = static_cast<char>(s[i++]);
  int param = 0, sub = 0;
  bool any = false;
  for (; i < len; ++i) {
    uint8_t b = s[i];
    if (b >= '0' && b <= '9') {
      any = true;
      // Numbers beyond the array are skipped, but param and sub keep counting, so surplus digits
      // do not land in an earlier slot.
      if (param < 8 && sub < 4) {
        int& x = P.v[param][sub];
        long next = (x < 0 ? 0L : static_cast<long>(x)) * 10 + (b - '0');
        // The clamp keeps the next step in range: 1000000 * 10 + 9 still fits a 32-bit long.
        x = next > 1000000 ? 1000000 : static_cast<int>(next);
      }
    } else if (b == ':') {
      any = true;
      ++sub;
    } else if (b == ';') {
      any = true;
      ++param;
      sub = 0;
    } else if (b >= 0x20 && b <= 0x2F) {
      P.intermediate = static_cast<char>(b);
    }
  }
  P.n = any ? (param < 8 ? param + 1 : 8) : 0;
}

// An omitted parameter is stored as -1 and gives the default, while an explicit 0 is returned as
// 0.
int Get(const Params& P, int i, int sub, int dflt) {
  if (i >= 8 || sub >= 4) return dflt;
  return P.v[i][sub] < 0 ? dflt : P.v[i][sub];
}

TtyEvent Blank() {
  TtyEvent e{};
  e.kind = TtyEvKind::None;
  // Action 1 is a press, 2 a repeat and 3 a release; terminals that report no event type thus give
  // presses.
  e.action = 1;
  return e;
}

TtyEvent KeyEv(PcKey k, uint8_t mods = 0, uint8_t action = 1) {
  TtyEvent e = Blank();
  e.kind = TtyEvKind::Key;
  e.key = k;
  e.mods = mods;
  e.action = action;
  return e;
}

TtyEvent CharEv(uint32_t ch, uint8_t mods = 0) {
  TtyEvent e = Blank();
  e.kind = TtyEvKind::Char;
  e.ch = ch;
  e.mods = mods;
  return e;
}

// xterm's modifier parameter is 1 + bits; keep shift, alt and ctrl.
uint8_t Mods(int param) { return static_cast<uint8_t>((param > 0 ? param - 1 : 0) & 7); }

// A table rather than an offset from F1, because the numbers have gaps at 16 and 22.
PcKey TildeKey(int n) {
  switch (n) {
    case 1: case 7: return PcKey::Home;
    case 2: return PcKey::Insert;
    case 3: return PcKey::Delete;
    case 4: case 8: return PcKey::End;
    case 5: return PcKey::PageUp;
    case 6: return PcKey::PageDown;
    case 11: return PcKey::F1;
    case 12: return PcKey::F2;
    case 13: return PcKey::F3;
    case 14: return PcKey::F4;
    case 15: return PcKey::F5;
    case 17: return PcKey::F6;
    case 18: return PcKey::F7;
    case 19: return PcKey::F8;
    case 20: return PcKey::F9;
    case 21: return PcKey::F10;
    case 23: return PcKey::F11;
    case 24: return PcKey::F12;
    case 57427: return PcKey::Kp5;
    default: return PcKey::None;
  }
}

// rxvt sends SHIFT+F3..F10 as their own numbers.
PcKey RxvtShiftedKey(int n) {
  switch (n) {
    case 25: return PcKey::F3;
    case 26: return PcKey::F4;
    case 28: return PcKey::F5;
    case 29: return PcKey::F6;
    case 31: return PcKey::F7;
    case 32: return PcKey::F8;
    case 33: return PcKey::F9;
    case 34: return PcKey::F10;
    default: return PcKey::None;
  }
}

// Shared by CSI and SS3, so ESC [ A and ESC O A are both Up.
PcKey LetterKey(uint8_t final) {
  switch (final) {
    case 'A': return PcKey::Up;
    case 'B': return PcKey::Down;
    case 'C': return PcKey::Right;
    case 'D': return PcKey::Left;
    case 'E': return PcKey::Kp5;
    case 'F': return PcKey::End;
    case 'H': return PcKey::Home;
    case 'P': return PcKey::F1;
    case 'Q': return PcKey::F2;
    case 'R': return PcKey::F3;
    case 'S': return PcKey::F4;
    default: return PcKey::None;
  }
}

PcKey KeypadKey(uint8_t final) {
  // Needs Kp0 to Kp9 to be consecutive in PcKey: 'q' - 'p' = 1 gives Kp1.
  if (final >= 'p' && final <= 'y') return static_cast<PcKey>(static_cast<int>(PcKey::Kp0) + (final - 'p'));
  switch (final) {
    case 'n': return PcKey::KpDecimal;
    case 'l': return PcKey::KpComma;
    case 'k': return PcKey::KpPlus;
    case 'm': return PcKey::KpMinus;
    case 'j': return PcKey::KpMultiply;
    case 'o': return PcKey::KpDivide;
    case 'M': return PcKey::KpEnter;
    case 'X': return PcKey::KpEqual;
    default: return PcKey::None;
  }
}

// The kitty protocol's private-use key numbers that matter here.
PcKey KittyFunctional(int code) {
  static constexpr PcKey kKeypad[] = {
      PcKey::Kp0, PcKey::Kp1, PcKey::Kp2, PcKey::Kp3, PcKey::Kp4, PcKey::Kp5, PcKey::Kp6,
      PcKey::Kp7, PcKey::Kp8, PcKey::Kp9, PcKey::KpDecimal, PcKey::KpDivide, PcKey::KpMultiply,
      PcKey::KpMinus, PcKey::KpPlus, PcKey::KpEnter, PcKey::KpEqual, PcKey::KpComma,
      // KP_LEFT .. KP_BEGIN: the keypad with Num Lock off is still the
      // PC-98 keypad, whose keys are digits.
      PcKey::Kp4, PcKey::Kp6, PcKey::Kp8, PcKey::Kp2, PcKey::Kp9, PcKey::Kp3, PcKey::Kp7,
      PcKey::Kp1, PcKey::Kp0, PcKey::KpDecimal, PcKey::Kp5};
  // The table has one entry for each of the 29 codes, in code order: 57400 is index 1, Kp1. Adding
  // or removing an entry shifts the ones after it.
  if (code >= 57399 && code <= 57427) return kKeypad[code - 57399];
  return PcKey::None;
}

constexpr int kKittyLeftShift = 57441;
constexpr int kKittyRightShift = 57447;

// The body reads code:shifted;modifiers:action. "49:33;2:3" is the key "1" whose shifted form is
// "!", with SHIFT down (2 - 1 = 1), being released.
TtyEvent KittyKey(const Params& P) {
  int code = Get(P, 0, 0, 0);
  uint8_t mods = Mods(Get(P, 1, 0, 1));
  uint8_t action = static_cast<uint8_t>(Get(P, 1, 1, 1));
  if (action < 1 || action > 3) action = 1;
  TtyEvent e = Blank();
  e.kitty = true;
  e.mods = mods;
  e.action = action;
  // Tested before the private-use range further down, which contains both SHIFT codes and would
  // discard them.
  if (code == kKittyLeftShift || code == kKittyRightShift) {
    e.kind = TtyEvKind::Shift;
    return e;
  }
  PcKey k = PcKey::None;
  switch (code) {
    case 27: k = PcKey::Escape; break;
    case 13: k = PcKey::Return; break;
    case 9: k = PcKey::Tab; break;
    case 8: case 127: k = PcKey::Backspace; break;
    default: k = KittyFunctional(code); break;
  }
  if (k != PcKey::None) {
    e.kind = TtyEvKind::Key;
    e.key = k;
    return e;
  }
  if (code < 32 || (code >= 57344 && code <= 63743)) return Blank();  // other modifiers, media keys
  e.kind = TtyEvKind::Char;
  e.ch = static_cast<uint32_t>(code);
  int alt = Get(P, 0, 1, 0);
  e.shifted = alt > 0 ? static_cast<uint32_t>(alt) : 0;
  return e;
}

TtyEvent DispatchCsi(const uint8_t* s, int len, uint8_t final) {
  Params P;
  ParseParams(s, len, P);
  if (P.prefix == '<') {
    if (final != 'M' && final != 'm') return Blank();
    TtyEvent e = Blank();
    e.kind = TtyEvKind::Mouse;
    e.button = Get(P, 0, 0, 0);
    // Mouse positions count from 1, so a missing one falls back to the first cell.
    e.x = Get(P, 1, 0, 1);
    e.y = Get(P, 2, 0, 1);
    e.pressed = final == 'M';
    return e;
  }
  // Answers to queries sent to the terminal. Other final bytes leave the kind at None, so the
  // answer is swallowed instead of read as keys.
  if (P.prefix == '?') {
    TtyEvent e = Blank();
    if (final == 'u') {
      e.kind = TtyEvKind::KittyFlags;
      e.value = Get(P, 0, 0, 0);
    } else if (final == 'c') {
      e.kind = TtyEvKind::DeviceAttributes;
    } else if (final == 'y' && P.intermediate == '$') {
      e.kind = TtyEvKind::ModeReport;
      e.value = Get(P, 0, 0, 0);
      e.value2 = Get(P, 1, 0, 0);
    }
    return e;
  }
  if (P.prefix != 0) return Blank();  // secondary attributes and the like
  uint8_t action = static_cast<uint8_t>(Get(P, 1, 1, 1));
  if (action < 1 || action > 3) action = 1;
  // An explicit event type marks a key as coming from the kitty protocol; a plain "1;2P" for
  // SHIFT+F1 has none.
  bool hasEventType = P.v[1][1] >= 0;
  switch (final) {
    case 'u': return KittyKey(P);
    case '~': {
      int n = Get(P, 0, 0, 0);
      uint8_t mods = Mods(Get(P, 1, 0, 1));
      // The usual numbers are tried first. The rxvt ones carry no SHIFT modifier, so it is added
      // here: "25~" becomes SHIFT+F3.
      PcKey k = TildeKey(n);
      if (k == PcKey::None) {
        k = RxvtShiftedKey(n);
        if (k != PcKey::None) mods |= kModShift;
      }
      if (k == PcKey::None) return Blank();
      TtyEvent e = KeyEv(k, mods, action);
      e.kitty = hasEventType;
      return e;
    }
    case 't': {
      // Report 6 is the cell size in pixels, height first and then width.
      if (Get(P, 0, 0, 0) != 6) return Blank();
      TtyEvent e = Blank();
      e.kind = TtyEvKind::CellSize;
      e.value = Get(P, 1, 0, 0);
      e.value2 = Get(P, 2, 0, 0);
      return e;
    }
    // The back-tab sequence, which has SHIFT in its meaning and not in a parameter.
    case 'Z': return KeyEv(PcKey::Tab, kModShift);
    default: {
      PcKey k = LetterKey(final);
      if (k == PcKey::None) return Blank();
      TtyEvent e = KeyEv(k, Mods(Get(P, 1, 0, 1)), action);
      e.kitty = hasEventType;
      return e;
    }
  }
}

TtyEvent DispatchSs3(const uint8_t* s, int len, uint8_t final) {
  int mod = 0;
  // Clamped like a CSI parameter: a run of digits must not overflow.
  for (int i = 0; i < len; ++i)
    if (s[i] >= '0' && s[i] <= '9') mod = mod >= 1000000 ? 1000000 : mod * 10 + (s[i] - '0');
  uint8_t mods = Mods(mod);
  PcKey k = LetterKey(final);
  // The two tables share no final byte, so the order of the lookups does not affect the result.
  if (k == PcKey::None) k = KeypadKey(final);
  if (k == PcKey::None) return Blank();
  return KeyEv(k, mods);
}

bool Emit(TtyEvent e, TtyEvent* out) {
  if (e.kind == TtyEvKind::None) return false;
  *out = e;
  return true;
}

}  // namespace

// lastByteMs is left alone: TtyParseByte sets it before the state can leave Ground, and in Ground
// the time-outs do not use it.
void TtyParserReset(TtyParser& p) {
  p.state = TtyParser::Ground;
  p.altPrefix = false;
  p.len = 0;
  p.overflow = false;
  p.stringLen = 0;
  p.utf8 = 0;
  p.utf8Left = 0;
}

static bool Ground(TtyParser& p, uint8_t b, TtyEvent* out) {
  if (b == 0x1B) {
    p.state = TtyParser::Esc;
    return false;
  }
  if (b == 0x0D || b == 0x0A) return Emit(KeyEv(PcKey::Return), out);
  if (b == 0x09) return Emit(KeyEv(PcKey::Tab), out);
  if (b == 0x7F || b == 0x08) return Emit(KeyEv(PcKey::Backspace), out);
  // Control characters not handled above go out as characters too; whoever takes the event decides
  // whether they mean something.
  if (b < 0x80) return Emit(CharEv(b), out);
  int extra = (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : 0;
  if (extra == 0) return false;  // a stray continuation or a byte UTF-8 never uses
  p.state = TtyParser::Utf8;
  p.utf8Left = extra;
  // The mask strips the length marker from the lead byte. E3h leaves 3, and the continuation bytes
  // 81h and 82h then add six bits each, giving 3042h.
  p.utf8 = b & (extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07);
  return false;
}

bool TtyParseByte(TtyParser& p, uint8_t b, int64_t nowMs, TtyEvent* out) {
  p.lastByteMs = nowMs;
  switch (p.state) {
    case TtyParser::Ground:
      return Ground(p, b, out);
    case TtyParser::Utf8:
      // The byte that broke the character off is handled afresh, so E3h followed by "a" still
      // gives "a".
      if ((b & 0xC0) != 0x80) {
        p.state = TtyParser::Ground;  // the character broke off: drop it
        return Ground(p, b, out);
      }
      p.utf8 = (p.utf8 << 6) | (b & 0x3F);
      if (--p.utf8Left > 0) return false;
      p.state = TtyParser::Ground;
      return Emit(CharEv(p.utf8), out);
    case TtyParser::Esc:
      // Emptied here, on the byte after ESC, so that each CSI or SS3 sequence starts with a clear
      // buffer.
      p.len = 0;
      p.overflow = false;
      if (b == '[') { p.state = TtyParser::Csi; return false; }
      if (b == 'O') { p.state = TtyParser::Ss3; return false; }
      // OSC, DCS, SOS, PM, APC: answers (colours, terminal names, settings)
      // that must never read as Alt with a character and typed keys.
      if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
        p.state = TtyParser::String;
        p.stringLen = 0;
        return false;
      }
      // The state stays Esc because the second ESC may open a sequence: ESC ESC [ A gives Escape
      // and then Up.
      if (b == 0x1B) return Emit(KeyEv(PcKey::Escape), out);  // the first was the ESC key
      p.state = TtyParser::Ground;
      if (b == 0x7F || b == 0x08) return Emit(KeyEv(PcKey::Backspace, kModAlt), out);
      if (b == 0x0D) return Emit(KeyEv(PcKey::Return, kModAlt), out);
      if (b >= 0x20 && b < 0x7F) return Emit(CharEv(b, kModAlt), out);
      // Other control bytes and UTF-8 bytes are handled as if the ESC had not come.
      return Ground(p, b, out);
    case TtyParser::Csi:
    case TtyParser::Ss3:
      if (b == 0x1B) {
        p.state = TtyParser::Esc;  // the sequence broke off; a new one starts
        return false;
      }
      // ESC [ [ A to E are F1 to F5 on the Linux console. With parameters already read, "[" is an
      // ordinary final byte instead.
      if (p.state == TtyParser::Csi && p.len == 0 && b == '[') {
        p.state = TtyParser::LinuxF;
        return false;
      }
      if (b >= 0x20 && b <= 0x3F) {
        // A body too long for the buffer is still read up to its final byte and then dropped
        // whole, so its tail does not turn into typed characters.
        if (p.len < static_cast<int>(sizeof p.buf)) p.buf[p.len++] = b;
        else p.overflow = true;
        return false;
      }
      if (b >= 0x40 && b <= 0x7E) {
        bool csi = p.state == TtyParser::Csi;
        p.state = TtyParser::Ground;
        if (p.overflow) return false;
        return Emit(csi ? DispatchCsi(p.buf, p.len, b) : DispatchSs3(p.buf, p.len, b), out);
      }
      return false;  // controls inside a sequence are ignored
    case TtyParser::String:
      if (b == 0x07 || b == 0x18 || b == 0x1A) {  // BEL ends it; CAN and SUB cancel it
        p.state = TtyParser::Ground;
        return false;
      }
      // The text of the string is counted but not stored. The count stops one past
      // kMaxControlString, which is enough for QuietLimit to see that the limit was passed.
      if (b == 0x1B) p.state = TtyParser::StringEsc;
      else if (p.stringLen <= kMaxControlString) ++p.stringLen;
      return false;
    case TtyParser::StringEsc:
      if (b == '\\') {  // ST
        p.state = TtyParser::Ground;
        return false;
      }
      // Any other ESC inside a string ends it and starts a new sequence.
      p.state = TtyParser::Esc;
      // Goes one level deep at most, since the Esc state does not call back into TtyParseByte.
      return TtyParseByte(p, b, nowMs, out);
    case TtyParser::LinuxF:
      p.state = TtyParser::Ground;
      if (b >= 'A' && b <= 'E') return Emit(KeyEv(static_cast<PcKey>(static_cast<int>(PcKey::F1) + (b - 'A'))), out);
      return false;
  }
  return false;
}

namespace {

// How long a state may go without a byte before the time-out acts on it.
int64_t QuietLimit(const TtyParser& p) {
  if (p.state == TtyParser::Esc) return kEscTimeoutMs;
  bool inString = p.state == TtyParser::String || p.state == TtyParser::StringEsc;
  // A string past the limit gets the short wait, so one that lacks its end gives the keyboard back
  // after a brief pause.
  if (inString && p.stringLen > kMaxControlString) return kEscTimeoutMs;
  return kStaleSequenceMs;
}

}  // namespace

bool TtyParserTimeout(TtyParser& p, int64_t nowMs, TtyEvent* out) {
  int64_t quiet = nowMs - p.lastByteMs;
  // No byte followed in time, so the ESC was the key itself and is reported now.
  if (p.state == TtyParser::Esc && quiet >= kEscTimeoutMs) {
    p.state = TtyParser::Ground;
    return Emit(KeyEv(PcKey::Escape), out);
  }
  // A sequence or character that stalls is dropped without an event. Esc is left out because an
  // ESC still within its time must go on waiting.
  if (p.state != TtyParser::Ground && p.state != TtyParser::Esc && quiet >= QuietLimit(p))
    TtyParserReset(p);
  return false;
}

int TtyParserDeadline(const TtyParser& p, int64_t nowMs) {
  if (p.state == TtyParser::Ground) return -1;
  // The same limits as in TtyParserTimeout, so a caller that waits this long finds the time-out
  // ready to act.
  int64_t limit = QuietLimit(p);
  int64_t left = limit - (nowMs - p.lastByteMs);
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace qk

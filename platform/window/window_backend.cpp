// The in-core side of the window display: loads the window module only when
// QKDISPLAY=window asks for it, turns the window's events into keyboard,
// SHIFT and mouse input of the machine, and shows the composed screen
// whenever it differs from what the window shows.
#include "platform/window/window_backend.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/deliver.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "platform/sjis.h"
#include "platform/window/window_remote.h"

namespace qk {

namespace {

constexpr int kBlinkPhaseMs = 500;
constexpr int kMaxIdleWaitMs = 50;
constexpr int kHeldWaitMs = 2;  // the longest wait while events are held back for the program

int64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool Empty(const char* s) { return s == nullptr || *s == '\0'; }

// Real time reaches the model only at polls, so the tick never runs in the
// middle of the program's own work.
void PassTime(WindowHost& h, Machine& m) {
  int64_t now = h.clockMs();
  if (now > h.lastMs) {
    AdvanceTime(m, now - h.lastMs);
    h.lastMs = now;
  }
}

bool BlinkOn(const WindowHost& h, int64_t now) { return ((now - h.startMs) / kBlinkPhaseMs) % 2 == 0; }

bool AnythingBlinks(const Machine& m) {
  if (m.con.cursorShown) return true;
  for (int i = 0; i < kCells; ++i)
    if (m.text.attr[i] & 0x02) return true;
  return false;
}

void PushEsc(Machine& m) { KbPush(m, KeyEvent{kScanEsc, 0x1B}); }

void ApplyChar(Machine& m, const WindowEvent& e) {
  const uint8_t c = e.ch;
  KeyEvent k;
  // Alt with a main-keyboard key stands in for the keypad.
  if (e.alt) {
    if (PcAltChar(c, &k)) KbPush(m, k);
    return;
  }
  if (!Pc98KeyForChar(c, &k)) k = KeyEvent{kPc98TextOnly, c};
  // Ctrl with a key types only its control character (Ctrl+C leaves the
  // parameter prompt), as in the terminal: no key table acts on it, so
  // Ctrl+C on the menu never runs the item of C.
  if (e.ctrl) k.scan = kPc98TextOnly;
  uint8_t typed = e.typed;
  if (e.ctrl && c >= 'a' && c <= 'z') typed = static_cast<uint8_t>(c & 0x1F);
  else if (e.ctrl && c >= '@' && c <= '_') typed = static_cast<uint8_t>(c & 0x1F);
  else if (typed == 0) {
    // No text came with the key: the character the PC-98 keytop gives.
    const KeyDef* def = FindKeyByScan(k.scan);
    typed = def != nullptr && def->scan == k.scan ? KeyPress(*def, m.kb.shift).ch : c;
  }
  KbPush(m, KeyEvent{k.scan, typed});
}

// A character with no Shift-JIS code rings the bell, as a full line does.
void ApplyText(Machine& m, const char* text) {
  const char8_t* s = reinterpret_cast<const char8_t*>(text);
  const size_t n = std::strlen(text);
  for (size_t i = 0; i < n;) {
    uint32_t u = Utf8Next(s, n, i);
    uint16_t c = UnicodeToSjis(u);
    if (c == 0) {
      ++m.con.bells;
      continue;
    }
    if (c > 0xFF) KbPush(m, KeyEvent{kPc98TextOnly, static_cast<uint8_t>(c >> 8)});
    KbPush(m, KeyEvent{kPc98TextOnly, static_cast<uint8_t>(c)});
  }
}

}  // namespace

// --- Events ---

void WindowApply(WindowHost& h, Machine& m, const WindowEvent& e) {
  switch (e.kind) {
    case WindowEvent::Key: {
      // ESC ends the SHIFT latch, as in the terminal, so it always
      // reaches the menu's normal table.
      if (e.key == PcKey::Escape) h.latch = false;
      PcKeyAction a = PcKeyToPc98(e.key, m.kb.shift);
      if (a.kind == PcKeyAction::Key) KbPush(m, a.ev);
      else if (a.kind == PcKeyAction::ShiftLatch) h.latch = !h.latch;
      break;
    }
    case WindowEvent::Char: ApplyChar(m, e); break;
    case WindowEvent::Text: ApplyText(m, e.text); break;
    case WindowEvent::Shift: h.hostShift = e.down; break;
    case WindowEvent::Pointer:
      if (m.mouse.present) MouseHostMove(m, e.x, e.y, e.buttons);
      break;
    case WindowEvent::Close:
      ++h.closes;
      PushEsc(m);
      break;
    case WindowEvent::Redraw: h.redraw = true; break;
    case WindowEvent::Nothing: break;
  }
  // SHIFT is read as the keys stand after every event, so a function key
  // pressed with SHIFT held delivers its SHIFT code.
  bool shift = h.hostShift || h.latch;
  if (m.kb.shift != shift) KbSetShift(m, shift);
}

// --- The host's hooks ---

void WindowHostStart(WindowHost& h, Machine& m, const WindowModuleApi* api, int64_t (*clockMs)()) {
  h.api = api;
  h.clockMs = clockMs;
  h.shown = false;
  h.redraw = false;
  h.blinks = false;
  h.hostPointer = -1;
  h.startMs = h.lastMs = clockMs();
  h.closes = 0;
  h.hostShift = h.latch = false;
  h.presents = 0;
  h.bells = m.con.bells;
  h.eventsAt = h.eventsCount = 0;
  h.shiftHeldSinceMs = -1;
  m.host.ctx = &h;
  m.host.poll = WindowPoll;
  m.host.present = WindowPresent;
}

int WindowIdleWaitMs(const WindowHost& h, const Machine& m, int64_t nowMs) {
  int64_t wait = kMaxIdleWaitMs;
  const TimerBios& t = m.timer;
  if (t.armed && (t.picMask & 1) == 0)
    wait = std::min(wait, t.armedAtMs + static_cast<int64_t>(t.units) * 10 - t.nowMs);
  if (h.blinks) wait = std::min<int64_t>(wait, kBlinkPhaseMs - (nowMs - h.startMs) % kBlinkPhaseMs);
  return static_cast<int>(std::max<int64_t>(wait, 1));
}

void WindowPresent(void* ctx, Machine& m) {
  WindowHost& h = *static_cast<WindowHost*>(ctx);
  const bool blinkOn = BlinkOn(h, h.clockMs());
  const bool same = h.shown && !h.redraw && h.shownText == m.text.generation && h.shownGfx == m.gfx.generation &&
                    h.shownMouse == m.mouse.generation && (!h.blinks || h.shownBlinkOn == blinkOn);
  if (same) return;
  if (IsLoopWindowApi(h.api)) {
    LoopWindowShow(m, blinkOn);
  } else {
    if (!ComposeScreen(m, h.rgb, blinkOn)) return;
    DrawPointer(m.mouse, h.rgb);
    h.api->present(h.rgb);
  }
  // One pointer over the window: the program's own, drawn from the
  // driver's shape, while the driver shows it; the desktop's whenever it
  // does not, so the mouse is never lost on screens that hide it.
  const int host = m.mouse.present && m.mouse.shownCounter == 0 ? 0 : 1;
  if (host != h.hostPointer) h.api->hostPointer(host == 1);
  h.hostPointer = host;
  ++h.presents;
  h.shown = true;
  h.redraw = false;
  h.shownText = m.text.generation;
  h.shownGfx = m.gfx.generation;
  h.shownMouse = m.mouse.generation;
  h.shownBlinkOn = blinkOn;
  h.blinks = AnythingBlinks(m);
}

void WindowPoll(void* ctx, Machine& m, int idlePolls) {
  WindowHost& h = *static_cast<WindowHost*>(ctx);
  PassTime(h, m);
  // The bells since the last poll ring once: a bell is a signal, and a
  // burst of them from one key would only be a longer noise.
  if (m.con.bells != h.bells) {
    h.bells = m.con.bells;
    h.api->bell();
  }
  if (m.mouse.placed) {
    m.mouse.placed = false;
    h.api->warp(m.mouse.x, m.mouse.y);
  }
  const bool idle = idlePolls >= 2;
  int wait = 0;
  if (idle) {
    WindowPresent(ctx, m);
    wait = WindowIdleWaitMs(h, m, h.clockMs());
  }
  // The window is asked again once its batch is used up, or while keys of
  // it wait for a program that is not taking keys (a drag's release may be
  // behind them); events held back stay at the front.
  constexpr int kCap = static_cast<int>(sizeof h.events / sizeof h.events[0]);
  if (h.eventsAt > 0) {
    std::memmove(h.events, h.events + h.eventsAt, sizeof h.events[0] * static_cast<size_t>(h.eventsCount));
    h.eventsAt = 0;
  }
  if (h.eventsCount > 0) wait = std::min(wait, kHeldWaitMs);
  const bool ask = h.eventsCount == 0 || (m.kb.count > 0 && h.eventsCount < kCap);
  const int n = ask ? h.api->events(h.events + h.eventsCount, kCap - h.eventsCount, wait) : 0;
  h.eventsCount += n;
  // Up to a change of the buttons or of SHIFT: the program reads their
  // state, not their history, so a click that came in one batch with its
  // release must meet a poll of its own or it never happened.
  // A SHIFT change waits until the program has taken the keys typed before
  // it, so each key meets the key table of the SHIFT state it was typed
  // in; a program that takes no keys holds it back only briefly.
  // Keys go one at a time, each once the program has taken the one before,
  // so a burst is never lost to a type-ahead flush; the pointer passes keys
  // held back (a drag must see its release), a SHIFT change never does.
  int i = 0;
  while (i < h.eventsCount) {
    const WindowEvent e = h.events[i];
    const bool typing = e.kind == WindowEvent::Key || e.kind == WindowEvent::Char || e.kind == WindowEvent::Text;
    if (typing && m.kb.count > 0) {
      ++i;
      continue;
    }
    if (e.kind == WindowEvent::Shift && (i > 0 || !ShiftChangeMayGo(m, h.clockMs(), h.shiftHeldSinceMs))) break;
    std::memmove(h.events + i, h.events + i + 1, sizeof h.events[0] * static_cast<size_t>(h.eventsCount - i - 1));
    --h.eventsCount;
    const int buttons = m.mouse.buttons;
    const bool shift = m.kb.shift;
    WindowApply(h, m, e);
    if (m.mouse.buttons != buttons || m.kb.shift != shift) break;
  }
  if (wait > 0) PassTime(h, m);
  // Closed twice: the program had its chance to end on ESC.
  if (h.closes >= 2) throw PassEnd{1};
  // Closed once: ESC until the program leaves, from whatever screen it is
  // on, one at a time so every screen sees its own.
  if (h.closes == 1 && idle && n == 0 && m.kb.count == 0) PushEsc(m);
}

// --- The place on the desktop ---

bool WindowStatePath(char* out, size_t cap) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  int n;
  if (!Empty(state)) n = std::snprintf(out, cap, "%s/qk/window", state);
  else if (!Empty(home)) n = std::snprintf(out, cap, "%s/.local/state/qk/window", home);
  else return false;
  return n > 0 && static_cast<size_t>(n) < cap;
}

bool LoadWindowPosition(const char* path, int* x, int* y) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  char buf[64] = {};
  size_t len = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[len] = '\0';
  int a, b, used = 0;
  if (std::sscanf(buf, "%d %d%n", &a, &b, &used) != 2) return false;
  while (buf[used] == '\n' || buf[used] == ' ') ++used;
  if (buf[used] != '\0') return false;
  *x = a;
  *y = b;
  return true;
}

bool SaveWindowPosition(const char* path, int x, int y) {
  char dir[4096];
  if (std::snprintf(dir, sizeof dir, "%s", path) >= static_cast<int>(sizeof dir)) return false;
  // Every folder on the way, as mkdir -p makes them.
  for (char* p = dir + 1; *p != '\0'; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) return false;
    *p = '/';
  }
  char tmp[4200];
  if (std::snprintf(tmp, sizeof tmp, "%s.new", path) >= static_cast<int>(sizeof tmp)) return false;
  FILE* f = std::fopen(tmp, "w");
  if (f == nullptr) return false;
  bool ok = std::fprintf(f, "%d %d\n", x, y) > 0;
  ok = std::fclose(f) == 0 && ok;
  // A reader never sees half a file.
  if (!ok || std::rename(tmp, path) != 0) {
    std::remove(tmp);
    return false;
  }
  return true;
}

bool ParseWindowScale(const char* value, int* out) {
  if (Empty(value)) {
    *out = 0;
    return true;
  }
  int v = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || v > 16) return false;
    v = v * 10 + (*p - '0');
  }
  if (v < 1 || v > 16) return false;
  *out = v;
  return true;
}

// --- Opening and closing ---

namespace {

// The module stays loaded until the process ends: SDL keeps threads and
// handlers of its own.
const WindowModuleApi* LoadWindowModule(char* why, size_t cap) {
  char path[4096];
  if (!ModuleFilePath(kWindowModuleFile, path, sizeof path)) {
    std::snprintf(why, cap, "cannot find the program's folder");
    return nullptr;
  }
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::snprintf(why, cap, "the window module is missing (%s)", dlerror());
    return nullptr;
  }
  auto entry = reinterpret_cast<WindowEntryFn>(dlsym(handle, kWindowEntry));
  const WindowModuleApi* api = entry != nullptr ? entry() : nullptr;
  if (api == nullptr || api->abi != kWindowAbi) {
    std::snprintf(why, cap, "the window module %.400s is from another build", path);
    dlclose(handle);
    return nullptr;
  }
  return api;
}

[[nodiscard]] const WindowModuleApi* Refuse(const char* why, int* code) {
  std::fprintf(stderr, "qk: no window: %s; use QKDISPLAY=tty\n", why);
  *code = 2;
  return nullptr;
}

}  // namespace

const WindowModuleApi* WindowOpen(const Machine& m, uint8_t* rgb, const WindowModuleApi* api, int* code) {
  if (Empty(std::getenv("DISPLAY")) && Empty(std::getenv("WAYLAND_DISPLAY")))
    return Refuse("neither DISPLAY nor WAYLAND_DISPLAY names a display", code);
  int scale = 0;
  if (!ParseWindowScale(std::getenv("QKSCALE"), &scale)) {
    std::fprintf(stderr, "qk: QKSCALE=%s is not a whole number from 1 to 16\n", std::getenv("QKSCALE"));
    *code = 2;
    return nullptr;
  }
  char why[600];
  // The fonts first: a window that cannot draw text is no use. The loop's
  // window has its own.
  if (!IsLoopWindowApi(api) && !ComposeScreen(m, rgb, true)) {
    std::snprintf(why, sizeof why, "%s", RenderFailure());
    return Refuse(why, code);
  }
  if (api == nullptr) api = LoadWindowModule(why, sizeof why);
  if (api == nullptr) return Refuse(why, code);
  WindowOpenArgs args{};
  args.scale = scale;
  args.title = "QK";
  char state[4096];
  args.havePos = WindowStatePath(state, sizeof state) && LoadWindowPosition(state, &args.x, &args.y);
  const char* failure = nullptr;
  if (!api->open(&args, &failure)) return Refuse(failure != nullptr ? failure : "the window did not open", code);
  return api;
}

void WindowKeepPlace(const WindowModuleApi* api) {
  char state[4096];
  int x = 0, y = 0;
  api->position(&x, &y);
  if (WindowStatePath(state, sizeof state)) SaveWindowPosition(state, x, y);
}

int WindowBackendOpen(Machine& m) {
  auto* h = new WindowHost();
  int code = 0;
  // Inside qk's loop the window is the loop's, already open.
  const WindowModuleApi* api = WindowOpen(m, h->rgb, LoopWindowApi(), &code);
  if (api == nullptr) {
    delete h;
    return code;
  }
  WindowHostStart(*h, m, api, MonotonicMs);
  m.host.close = WindowBackendClose;
  m.mouse.present = true;
  m.mouse.buttonsCount = 2;
  return 0;
}

void WindowBackendClose(Machine& m) {
  // The host object is found through the machine it was installed in.
  if (m.host.poll != WindowPoll) return;
  auto* h = static_cast<WindowHost*>(m.host.ctx);
  WindowKeepPlace(h->api);
  h->api->close();
  m.host = HostOps{};
  delete h;
}

}  // namespace qk

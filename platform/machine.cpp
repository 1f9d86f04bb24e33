#include "platform/machine.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace qk {

// --- Power-on state ---

namespace {

void ResetMouse(MouseDriver& d) {
  // What the host configured (a driver, its buttons, the buttons held)
  // is the hardware's, not the driver's, and stays.
  bool present = d.present;
  int buttonsCount = d.buttonsCount;
  int buttons = d.buttons;
  uint32_t generation = d.generation;
  d = MouseDriver{};
  d.present = present;
  d.buttonsCount = buttonsCount;
  d.buttons = buttons;
  d.x = kGfxWidth / 2;
  d.y = kGfxHeight / 2;
  d.xMax = kGfxWidth - 1;
  d.yMax = kGfxHeight - 1;
  // The menu never shows the pointer itself (only its drawing brackets hide
  // and show it again), so the driver's reset leaves it shown.
  d.shownCounter = 0;
  d.generation = generation + 1;
}

}  // namespace

void MachineReset(Machine& m) {
  ClearText(m.text, 0x20, kAttrWhite);

  uint32_t g = m.gfx.generation;
  ClearPages(m.gfx);
  m.gfx.displayPage = 0;
  m.gfx.drawPage = 0;
  m.gfx.analog16 = false;
  m.gfx.lioReady = false;
  m.gfx.generation = g;
  SetDefaultPalette(m.gfx);

  ConsoleReset(m.con);
  m.kb = Keyboard{};
  ResetMouse(m.mouse);

  int64_t epoch = m.timer.startEpoch;
  m.timer = TimerBios{};
  m.timer.startEpoch = epoch;
  for (int n = 0; n < 256; ++n) m.timer.vectors[n] = (0xFD80u << 16) | (0x0100u + static_cast<uint32_t>(n) * 4);

  m.idlePolls = 0;
  m.lastShiftReading = false;
  m.lastPointer[0] = m.mouse.x;
  m.lastPointer[1] = m.mouse.y;
  m.lastPointer[2] = m.mouse.buttons;
}

// --- Polls ---

namespace {

// The file work left for after the first frame is done once the program
// idles (a host shows the frame at such a poll), or before a key that came
// sooner is taken.
void SettleWhenShown(Machine& m) {
  if (m.idlePolls >= 1 || m.kb.count > 0) DosSettle(m);
}

}  // namespace

void InputPoll(Machine& m, PollKind kind) {
  // A waiting key is news to a key poll only: a program that is reading
  // just the pointer (a drag, a wait for the button's release) must still
  // become idle, or a script that pressed a key meanwhile would spin.
  bool found = kind == PollKind::Key && m.kb.count > 0;
  if (kind == PollKind::Shift && m.kb.shift != m.lastShiftReading) found = true;
  if (kind == PollKind::Pointer &&
      (m.mouse.x != m.lastPointer[0] || m.mouse.y != m.lastPointer[1] || m.mouse.buttons != m.lastPointer[2]))
    found = true;
  int& mine = m.idleByKind[static_cast<int>(kind)];
  if (found) {
    for (int& k : m.idleByKind) k = 0;
  } else if (mine < INT_MAX) {
    ++mine;
  }
  m.idlePolls = mine;
  if (m.host.poll) {
    m.host.poll(m.host.ctx, m, m.idlePolls);
    SettleWhenShown(m);
    // A host that delivered input says so by clearing the count.
    if (m.idlePolls == 0)
      for (int& k : m.idleByKind) k = 0;
    return;
  }
  // Without a host the keys already pushed are all the input there will
  // ever be: once they are used up and the program idles, the pass ends as
  // a spent event script ends it.
  SettleWhenShown(m);
  if (m.idlePolls >= 2) throw PassEnd{2};
}

namespace {

KeyEvent PopKey(Keyboard& kb) {
  KeyEvent e = kb.buffer[kb.head];
  kb.head = (kb.head + 1) % kTypeAhead;
  --kb.count;
  return e;
}

}  // namespace

bool WaitKey(Machine& m, KeyEvent* e) {
  for (;;) {
    InputPoll(m, PollKind::Key);
    if (m.kb.count > 0) {
      *e = PopKey(m.kb);
      return true;
    }
    if (!m.host.poll) return false;
  }
}

// --- Keyboard BIOS ---

KeyCode KbReadKey(Machine& m) {
  KeyEvent e{};
  if (!WaitKey(m, &e)) return 0;
  return e.scan;
}

bool KbKeyWaiting(Machine& m) {
  InputPoll(m, PollKind::Key);
  return m.kb.count > 0;
}

uint8_t KbShiftState(Machine& m) {
  InputPoll(m, PollKind::Shift);
  m.lastShiftReading = m.kb.shift;
  return m.kb.shift ? 1 : 0;
}

void KbPush(Machine& m, KeyEvent e) {
  if (m.kb.count >= kTypeAhead) return;  // a full buffer drops the key, as the BIOS does
  m.kb.buffer[(m.kb.head + m.kb.count) % kTypeAhead] = e;
  ++m.kb.count;
}

void KbSetShift(Machine& m, bool down) { m.kb.shift = down; }

void DosFlushKeys(Machine& m) {
  m.kb.head = 0;
  m.kb.count = 0;
}

// --- Mouse driver ---

namespace {

void Counted(MouseDriver& d) {
  if (d.resetOnce) ++d.calls;
}

void ClampPointer(MouseDriver& d) {
  int x = std::clamp(d.x, d.xMin, d.xMax);
  int y = std::clamp(d.y, d.yMin, d.yMax);
  if (x != d.x || y != d.y) {
    d.x = x;
    d.y = y;
    ++d.generation;
  }
}

void SetRange(int lo, int hi, int limit, int* outLo, int* outHi) {
  if (lo > hi) std::swap(lo, hi);
  *outLo = std::clamp(lo, 0, limit - 1);
  *outHi = std::clamp(hi, 0, limit - 1);
}

}  // namespace

bool MouseReset(Machine& m, int* buttons) {
  MouseDriver& d = m.mouse;
  Counted(d);
  bool counted = d.resetOnce;
  uint32_t calls = d.calls;
  ResetMouse(d);
  d.resetOnce = true;
  d.calls = counted ? calls : 0;
  bool present = d.present && d.buttonsCount > 0;
  if (buttons) *buttons = present ? d.buttonsCount : 0;
  return present;
}

void MouseShow(Machine& m) {
  MouseDriver& d = m.mouse;
  Counted(d);
  if (d.shownCounter < 0) {
    ++d.shownCounter;
    if (d.shownCounter == 0) ++d.generation;
  }
}

void MouseHide(Machine& m) {
  MouseDriver& d = m.mouse;
  Counted(d);
  if (d.shownCounter == 0) ++d.generation;
  if (d.shownCounter > INT_MIN) --d.shownCounter;
}

void MouseRead(Machine& m, int* x, int* y, int* buttons) {
  Counted(m.mouse);
  InputPoll(m, PollKind::Pointer);
  m.lastPointer[0] = m.mouse.x;
  m.lastPointer[1] = m.mouse.y;
  m.lastPointer[2] = m.mouse.buttons;
  if (x) *x = m.mouse.x;
  if (y) *y = m.mouse.y;
  if (buttons) *buttons = m.mouse.buttons;
}

void MouseReadQuiet(Machine& m, int* x, int* y, int* buttons) {
  Counted(m.mouse);
  if (x) *x = m.mouse.x;
  if (y) *y = m.mouse.y;
  if (buttons) *buttons = m.mouse.buttons;
}

void MouseSetPos(Machine& m, int x, int y) {
  MouseDriver& d = m.mouse;
  Counted(d);
  d.x = std::clamp(x, d.xMin, d.xMax);
  d.y = std::clamp(y, d.yMin, d.yMax);
  d.placed = true;
  ++d.generation;
}

void MouseSetXRange(Machine& m, int lo, int hi) {
  Counted(m.mouse);
  SetRange(lo, hi, kGfxWidth, &m.mouse.xMin, &m.mouse.xMax);
  ClampPointer(m.mouse);
}

void MouseSetYRange(Machine& m, int lo, int hi) {
  Counted(m.mouse);
  SetRange(lo, hi, kGfxHeight, &m.mouse.yMin, &m.mouse.yMax);
  ClampPointer(m.mouse);
}

void MouseSetShape(Machine& m, int hotX, int hotY, const uint16_t* masks32) {
  MouseDriver& d = m.mouse;
  Counted(d);
  d.hotX = hotX;
  d.hotY = hotY;
  if (masks32) {
    for (int i = 0; i < 16; ++i) {
      d.andMask[i] = masks32[i];
      d.xorMask[i] = masks32[16 + i];
    }
  }
  ++d.generation;
}

void MouseDrawing(Machine& m, int flag) {
  Counted(m.mouse);
  m.mouse.drawingFlag = flag;
}

void MouseFF(Machine& m, int value) {
  Counted(m.mouse);
  m.mouse.lastFF = value;
}

void MouseHostMove(Machine& m, int x, int y, int buttons) {
  MouseDriver& d = m.mouse;
  int nx = std::clamp(x, d.xMin, d.xMax);
  int ny = std::clamp(y, d.yMin, d.yMax);
  int nb = buttons & 3;
  if (nx != d.x || ny != d.y) ++d.generation;
  d.x = nx;
  d.y = ny;
  d.buttons = nb;
}

// --- Timer, calendar, interrupt controller, vectors ---

bool ParseCivilTime(const char* text, int64_t* out) {
  if (text == nullptr || std::strlen(text) != 19) return false;
  static const char kShape[] = "dddd-dd-ddTdd:dd:dd";
  for (int i = 0; i < 19; ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  auto num = [&](int at, int n) {
    int v = 0;
    for (int k = 0; k < n; ++k) v = v * 10 + (text[at + k] - '0');
    return v;
  };
  int year = num(0, 4), month = num(5, 2), day = num(8, 2);
  int hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  *out = static_cast<int64_t>(timegm(&tm));
  return true;
}

int64_t HostCivilNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  tm.tm_isdst = 0;
  return static_cast<int64_t>(timegm(&tm));
}

namespace {

std::tm CivilNow(const Machine& m) {
  std::time_t t = static_cast<std::time_t>(m.timer.startEpoch + m.timer.nowMs / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

uint8_t Bcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }

}  // namespace

void ReadCalendar(Machine& m, uint8_t out[6]) {
  std::tm tm = CivilNow(m);
  out[0] = Bcd((tm.tm_year + 1900) % 100);
  out[1] = static_cast<uint8_t>((tm.tm_mon + 1) << 4 | tm.tm_wday);
  out[2] = Bcd(tm.tm_mday);
  out[3] = Bcd(tm.tm_hour);
  out[4] = Bcd(tm.tm_min);
  out[5] = Bcd(tm.tm_sec);
}

DosDateTime DosGetDateTime(Machine& m) {
  std::tm tm = CivilNow(m);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void ArmIntervalTimer(Machine& m, int units10ms, void (*handler)(void*), void* ctx) {
  TimerBios& t = m.timer;
  t.handler = handler;
  t.handlerCtx = ctx;
  // A count below one unit still takes one: no arming can fire twice at
  // the same instant.
  t.units = std::max(units10ms, 1);
  t.armedAtMs = t.nowMs;
  t.armed = handler != nullptr;
}

uint8_t InPicMask(Machine& m) { return m.timer.picMask; }
void OutPicMask(Machine& m, uint8_t v) { m.timer.picMask = v; }

void AdvanceTime(Machine& m, int64_t ms) {
  TimerBios& t = m.timer;
  int64_t end = t.nowMs + std::max<int64_t>(ms, 0);
  // Each due tick in order; one that fell due while masked comes first, once.
  while (t.armed && !(t.picMask & 1)) {
    int64_t due = t.armedAtMs + static_cast<int64_t>(t.units) * 10;
    if (due > end) break;
    if (due > t.nowMs) t.nowMs = due;
    t.armed = false;
    t.handler(t.handlerCtx);
  }
  t.nowMs = end;
  t.elapsedSeconds = t.nowMs / 1000;
}

uint32_t GetVector(Machine& m, int n) { return m.timer.vectors[n & 0xFF]; }
void SetVector(Machine& m, int n, uint32_t v) { m.timer.vectors[n & 0xFF] = v; }

// --- Display services ---

void WaitRetrace(Machine& m) {
  if (m.host.present) m.host.present(m.host.ctx, m);
}

void SetCursor(Machine& m, int col, int row) {
  m.con.col = std::clamp(col, 0, kCols - 1);
  m.con.row = std::clamp(row, 0, kRows - 1);
  ++m.text.generation;
}

void BeginDrawing(Machine& m, bool mouseInUse) {
  if (!mouseInUse) return;
  MouseHide(m);
  MouseDrawing(m, 0);
}

void EndDrawing(Machine& m, bool mouseInUse) {
  if (!mouseInUse) return;
  MouseDrawing(m, 1);
  MouseShow(m);
}

}  // namespace qk

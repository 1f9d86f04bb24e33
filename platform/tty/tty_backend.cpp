#include "platform/tty/tty_backend.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <new>

#include <termios.h>

#include "platform/machine.h"
#include "platform/deliver.h"
#include "platform/tty/tty_frame.h"
#include "platform/tty/tty_input.h"
#include "platform/tty/tty_layout.h"
#include "platform/tty/tty_parse.h"
#include "platform/tty/tty_term.h"
#include "platform/zero_pages.h"

namespace qk {

namespace {

constexpr size_t kOutCap = 128 * 1024;
constexpr int kPendingWaitMs = 2;        // an idle poll's longest sleep while inputs wait for the program
constexpr int kPresentEveryMs = 100;     // a long drawing is shown at this pace
constexpr int kCloseDrainMs = 300;       // the longest wait for the last answers of a terminal that answers
constexpr int kSilentDrainMs = 3;        // ... and of one that has not answered this pass
constexpr int kFirstAnswerMs = 100;      // a terminal that answers does so this soon after the start
// The most model inputs one byte can give (it completes at most one
// event), and the most a poll adds besides its bytes (a lone ESC, the end
// of an emulated SHIFT).
constexpr int kInputsPerByte = kMaxInputsPerEvent;
constexpr int kInputsPerTick = kMaxInputsPerEvent + 1;

// Alternate screen, application keypad, no autowrap (the bottom-right cell
// must not scroll), cursor hidden, mouse with motion in SGR form. Inside a
// loop that holds the alternate screen, the screen is its already.
constexpr char kAltScreenOn[] = "\x1b[?1049h";
constexpr char kEnter[] = "\x1b=\x1b[?7l\x1b[?25l\x1b[?1000h\x1b[?1003h\x1b[?1006h";
// The kitty protocol's flags, the cell size in pixels, whether pixel mouse
// reports are known; each answered before the device attributes that end
// the list, so no answer is ever waited for.
constexpr char kQueries[] = "\x1b[?u\x1b[16t\x1b[?1016$p\x1b[c";
constexpr char kMouseOff[] = "\x1b[?1016l\x1b[?1006l\x1b[?1003l\x1b[?1000l";
constexpr char kKittyPop[] = "\x1b[<u";
constexpr char kLeaveModes[] = "\x1b>\x1b[?7h\x1b[0m\x1b[?25h";
constexpr char kAltScreenOff[] = "\x1b[?1049l";
constexpr int kKittyFlags = 1 | 2 | 4 | 8;  // disambiguate, event types, alternate keys, all keys

struct TtyBackend {
  TtyTerm term;
  TtyParser parser;
  TtyInput input;
  KeyDelivery delivery;
  TtyScreen screen;
  TtyFrame frame;
  TtyFrame folding;  // the frame as a 24-row terminal shows it
  ColourDepth depth;
  char out[kOutCap];
  OutBuf ob;
  char leave[160];
  size_t leaveLen;
  int cols, rows;
  bool small, noticeShown;
  int folded;  // the text row the terminal does not show; -1 none
  bool drawn;  // a frame went out since the screen was last invalidated
  uint32_t textGen, gfxGen;
  bool cursorShown;
  int cursorCol, cursorRow;
  int daPending;
  bool answered;  // the terminal answered a request during this pass
  bool kittyAnswered, kittyPushed;
  int cellW, cellH;
  int mode1016;  // -1 unknown, else its DECRPM state
  int64_t clockMs, lastPresentMs, openMs;
  bool startDue;  // the modes and queries have not gone out yet
  uint32_t bellsRung;  // the console's bell count the terminal has rung
  bool closing;
  bool loopScreen;  // the loop holds the alternate screen
};

void FlushOut(void* ctx, const char* data, size_t len) {
  TtyTermWrite(static_cast<TtyBackend*>(ctx)->term, data, len);
}

void Send(TtyBackend& b, const char* s, size_t n) { TtyTermWrite(b.term, s, n); }
void Send(TtyBackend& b, const char* s) { Send(b, s, std::strlen(s)); }

// The modes go out with the first output, in the same write as the first
// frame when that comes first; the queries follow it, as nothing in that
// frame waits for their answers.
void AddStartModes(TtyBackend& b) {
  if (!b.startDue) return;
  if (!b.loopScreen) OutPut(b.ob, kAltScreenOn, sizeof kAltScreenOn - 1);
  OutPut(b.ob, kEnter, sizeof kEnter - 1);
}
void SendStartQueries(TtyBackend& b) {
  if (!b.startDue) return;
  b.startDue = false;
  Send(b, kQueries);
  b.daPending = 1;
  b.openMs = TtyNowMs();
}
void Start(TtyBackend& b) {
  if (!b.startDue) return;
  if (!b.loopScreen) Send(b, kAltScreenOn);
  Send(b, kEnter);
  SendStartQueries(b);
}

void BuildLeave(TtyBackend& b) {
  size_t n = 0;
  auto add = [&](const char* s) {
    size_t l = std::strlen(s);
    std::memcpy(b.leave + n, s, l);
    n += l;
  };
  if (b.kittyPushed) add(kKittyPop);
  add(kMouseOff);
  add(kLeaveModes);
  if (!b.loopScreen) add(kAltScreenOff);
  b.leaveLen = n;
  TtyTermSetLeave(b.leave, b.leaveLen);
}

void UpdateSize(TtyBackend& b) {
  int c = 80, r = 25;
  if (TtyTermSize(b.term, &c, &r)) {
    b.cols = c;
    b.rows = r;
  }
  b.small = b.cols < kCols || b.rows < kMinTermRows;
}

// The answers to the start-up queries.
void OnReply(TtyBackend& b, const TtyEvent& e) {
  switch (e.kind) {
    case TtyEvKind::KittyFlags: b.kittyAnswered = true; break;
    case TtyEvKind::CellSize:
      b.cellH = e.value;
      b.cellW = e.value2;
      break;
    case TtyEvKind::ModeReport:
      if (e.value == 1016) b.mode1016 = e.value2;
      break;
    case TtyEvKind::DeviceAttributes:
      if (b.daPending > 0) --b.daPending;
      b.answered = true;
      if (b.closing) break;
      if (b.kittyAnswered && !b.kittyPushed) {
        char push[16];
        int n = std::snprintf(push, sizeof push, "\x1b[>%du", kKittyFlags);
        Send(b, push, static_cast<size_t>(n));
        b.kittyPushed = true;
        b.input.kitty = true;
        BuildLeave(b);
      }
      if (!b.input.pixels && b.mode1016 > 0 && b.cellW > 0 && b.cellH > 0) {
        Send(b, "\x1b[?1016h");
        b.input.pixels = true;
        b.input.cellW = b.cellW;
        b.input.cellH = b.cellH;
      }
      break;
    default: break;
  }
}

void Feed(TtyBackend& b, Machine* m, const TtyEvent& e, int64_t now) {
  if (e.kind == TtyEvKind::KittyFlags || e.kind == TtyEvKind::CellSize ||
      e.kind == TtyEvKind::ModeReport || e.kind == TtyEvKind::DeviceAttributes) {
    OnReply(b, e);
    return;
  }
  if (!m) return;
  ModelInputs in{};
  TtyInputEvent(b.input, e, now, in);
  DeliveryAdd(b.delivery, in);
}

// How many bytes may be read now. While the program takes its keys, no
// more than the queue has room for: the rest waits in the terminal, so a
// long paste loses nothing (the RETURN after it included). While it takes
// none (a key waits in the type-ahead) everything is read, so a pointer's
// release behind a pile of keys still arrives; keys beyond the queue's
// room are then dropped, as a full type-ahead drops them.
size_t ReadRoom(const TtyBackend& b, const Machine* m, size_t cap) {
  if (m == nullptr || m->kb.count > 0) return cap;
  int room = (DeliveryRoom(b.delivery) - kInputsPerTick) / kInputsPerByte;
  return room <= 0 ? 0 : std::min(cap, static_cast<size_t>(room));
}

// Reads and handles everything the terminal sent; m null while closing.
void ReadInput(TtyBackend& b, Machine* m) {
  uint8_t buf[512];
  for (;;) {
    size_t want = ReadRoom(b, m, sizeof buf);
    if (want == 0) break;
    int n = TtyTermRead(b.term, buf, want);
    if (n <= 0) break;
    int64_t now = TtyNowMs();
    for (int i = 0; i < n; ++i) {
      TtyEvent e;
      if (TtyParseByte(b.parser, buf[i], now, &e)) Feed(b, m, e, now);
    }
    if (n < static_cast<int>(want)) break;
  }
  int64_t now = TtyNowMs();
  TtyEvent e;
  if (TtyParserTimeout(b.parser, now, &e)) Feed(b, m, e, now);
  if (m) {
    ModelInputs in{};
    TtyInputTick(b.input, now, in);
    DeliveryAdd(b.delivery, in);
  }
}

void DeliverTime(TtyBackend& b, Machine& m) {
  int64_t now = TtyNowMs();
  if (now > b.clockMs) {
    AdvanceTime(m, now - b.clockMs);
    b.clockMs = now;
  }
}

void CheckSignals(TtyBackend& b) {
  if (TtyTermTakeResume(b.term)) {
    Start(b);
    if (!b.loopScreen) Send(b, kAltScreenOn);
    Send(b, kEnter);
    if (b.kittyPushed) {
      char push[16];
      int n = std::snprintf(push, sizeof push, "\x1b[>%du", kKittyFlags);
      Send(b, push, static_cast<size_t>(n));
    }
    if (b.input.pixels) Send(b, "\x1b[?1016h");
    TtyScreenInvalidate(b.screen);
    b.drawn = false;
    b.noticeShown = false;
  }
  if (TtyTermTakeResize()) {
    UpdateSize(b);
    TtyScreenInvalidate(b.screen);
    b.drawn = false;
    b.noticeShown = false;
  }
}

void ShowNotice(TtyBackend& b) {
  if (b.noticeShown) return;
  char line[128];
  int n = std::snprintf(line, sizeof line, "QK needs a terminal of 80 x %d or more (this one is %d x %d)",
                        kMinTermRows, b.cols, b.rows);
  if (n > b.cols) n = b.cols > 0 ? b.cols : 0;
  Start(b);
  Send(b, "\x1b[0m\x1b[?25l\x1b[H\x1b[2J");
  Send(b, line, static_cast<size_t>(n));
  b.noticeShown = true;
  TtyScreenInvalidate(b.screen);
  b.drawn = false;
}

// The console's bell (a full line, a character nothing can take) is the
// terminal's.
void RingBells(TtyBackend& b, const Machine& m) {
  static constexpr char kBells[] = "\a\a\a\a\a\a\a\a";
  uint32_t n = m.con.bells - b.bellsRung;
  b.bellsRung = m.con.bells;
  if (n == 0) return;
  Start(b);
  Send(b, kBells, n < sizeof kBells - 1 ? n : sizeof kBells - 1);
}

void Present(TtyBackend& b, Machine& m) {
  CheckSignals(b);
  RingBells(b, m);
  if (b.small) {
    ShowNotice(b);
    return;
  }
  bool changed = !b.drawn || m.text.generation != b.textGen || m.gfx.generation != b.gfxGen ||
                 m.con.cursorShown != b.cursorShown || m.con.col != b.cursorCol || m.con.row != b.cursorRow;
  if (!changed) return;
  b.textGen = m.text.generation;
  b.gfxGen = m.gfx.generation;
  b.cursorShown = m.con.cursorShown;
  b.cursorCol = m.con.col;
  b.cursorRow = m.con.row;
  ComposeFrame(m, b.depth, b.frame);
  int folded = FoldedRow(b.frame, b.rows);
  if (folded != b.folded) {  // every terminal row shows another text row now
    b.folded = folded;
    b.input.foldedRow = folded;
    TtyScreenInvalidate(b.screen);
  }
  // The composed frame keeps its rows for the next composition; the
  // folded view is a copy.
  if (folded >= 0) FoldFrame(b.frame, folded, b.folding);
  const TtyFrame& shown = folded >= 0 ? b.folding : b.frame;
  b.ob.len = 0;
  b.ob.overflow = false;
  AddStartModes(b);
  EncodeFrame(b.screen, shown, b.depth, b.ob, folded >= 0 ? kRows - 1 : kRows);
  if (b.ob.len > 0) TtyTermWrite(b.term, b.ob.data, b.ob.len);
  SendStartQueries(b);
  b.drawn = true;
  b.lastPresentMs = TtyNowMs();
}

void Poll(void* ctx, Machine& m, int idlePolls) {
  TtyBackend& b = *static_cast<TtyBackend*>(ctx);
  ReadInput(b, &m);
  DeliverTime(b, m);
  if (idlePolls >= 1) Present(b, m);
  if (idlePolls >= 2) {
    int64_t now = TtyNowMs();
    // Sleep until input, the next tick or the next deadline, nothing else
    // (-1: no end). Inputs held back for the program's next polls, and keys
    // already in the type-ahead (a poll of another kind may be the one
    // asking), need polls, not sleep.
    int wait = DeliveryPending(b.delivery) || m.kb.count > 0 ? kPendingWaitMs : -1;
    int d = TtyParserDeadline(b.parser, now);
    auto sooner = [&wait](int64_t ms) {
      if (ms < 0) ms = 0;
      if (ms > INT_MAX) ms = INT_MAX;
      if (wait < 0 || ms < wait) wait = static_cast<int>(ms);
    };
    if (d >= 0) sooner(d);
    d = TtyInputDeadline(b.input, now);
    if (d >= 0) sooner(d);
    if (m.timer.armed && !(m.timer.picMask & 1))
      sooner(m.timer.armedAtMs + int64_t{m.timer.units} * 10 - m.timer.nowMs);
    if (!TtyTermWait(b.term, wait)) {
      // The terminal is gone: end as a hang-up ends a terminal program.
      raise(SIGHUP);
      return;
    }
    ReadInput(b, &m);
    DeliverTime(b, m);
  }
  // Keys act only on what is shown: while the notice stands in for the
  // screen, keys ring the bell and clicks do nothing.
  CheckSignals(b);
  if (b.small && DeliveryDropKeys(b.delivery) > 0) Send(b, "\a");
  // Once per poll: the delivery counts the program's polls.
  DeliveryRun(b.delivery, m, TtyNowMs());
  RingBells(b, m);
}

void PresentHook(void* ctx, Machine& m) {
  TtyBackend& b = *static_cast<TtyBackend*>(ctx);
  if (TtyNowMs() - b.lastPresentMs >= kPresentEveryMs) Present(b, m);
}

// The console's text as plain lines, for the screen the program leaves.
void WriteFinalText(TtyBackend& b, Machine& m, OutBuf& o) {
  ComposeFrame(m, ColourDepth::C16, b.frame);
  int last = -1;
  int lens[kRows];
  for (int r = 0; r < kRows; ++r) {
    int end = 0, pos = 0;
    for (int c = 0; c < kCols; ++c) {
      const TermCell& t = b.frame.cell[r * kCols + c];
      pos += t.len;
      if (t.len > 0 && !(t.len == 1 && t.glyph[0] == ' ')) end = pos;
    }
    lens[r] = end;
    if (end > 0) last = r;
  }
  for (int r = 0; r <= last; ++r) {
    int left = lens[r];
    for (int c = 0; c < kCols && left > 0; ++c) {
      const TermCell& t = b.frame.cell[r * kCols + c];
      OutPut(o, reinterpret_cast<const char*>(t.glyph), t.len);
      left -= t.len;
    }
    if (r < last) OutStr(o, "\r\n");
  }
  int row = m.con.row, col = m.con.col;
  if (row <= last) { row = last + 1; col = 0; }
  if (row >= kRows) row = kRows - 1;
  if (last < 0 && row >= kRows) row = 0;
  OutStr(o, "\x1b[");
  OutNum(o, static_cast<unsigned>(row + 1));
  OutStr(o, ";");
  OutNum(o, static_cast<unsigned>(col < 0 ? 1 : col + 1));
  OutStr(o, "H");
}

void FreeBackend(TtyBackend* b) {
  b->~TtyBackend();
  FreeZeroPages(b, sizeof(TtyBackend));
}

}  // namespace

int TtyBackendOpen(Machine& m) {
  // Fresh zero pages, like the program object: the output buffer and the
  // screen copies are touched only as far as they are used.
  void* mem = MapZeroPages(sizeof(TtyBackend));
  if (mem == nullptr) {
    std::fputs("qk_exe: out of memory\n", stderr);
    return 2;
  }
  auto* b = new (mem) TtyBackend;
  // The first frame writes the state up to the composed frame all over.
  PrefaultForWrite(b, offsetof(TtyBackend, folding));
  b->ob = OutBuf{b->out, kOutCap, 0, false, FlushOut, b};
  b->depth = ColourDepthFromEnv(std::getenv("COLORTERM"), std::getenv("TERM"), std::getenv("NO_COLOR"));
  TtyParserReset(b->parser);
  TtyInputInit(b->input, PcLayoutFromName(std::getenv("QKKEYBOARD")));
  DeliveryInit(b->delivery);
  TtyScreenInvalidate(b->screen);
  b->mode1016 = -1;
  BuildLeave(*b);
  char err[128];
  if (!TtyTermOpen(b->term, b->leave, b->leaveLen, err, sizeof err)) {
    std::fprintf(stderr, "%s\n", err);
    FreeBackend(b);
    return 2;
  }
  // The start-up flush of the type-ahead: keys typed while the last
  // command ran, still waiting in the terminal, are not the new menu's.
  // (Before the queries go out, so no answer is lost with them.)
  tcflush(b->term.in, TCIFLUSH);
  b->cols = 80;
  b->rows = 25;
  b->folded = -1;
  b->loopScreen = TtyLoopHoldsScreen(b->term.out);
  TtyTermSetLoopScreen(b->loopScreen);
  BuildLeave(*b);
  UpdateSize(*b);
  b->startDue = true;
  b->clockMs = TtyNowMs();
  b->lastPresentMs = b->clockMs;
  b->openMs = b->clockMs;
  b->bellsRung = m.con.bells;
  m.host.ctx = b;
  m.host.poll = Poll;
  m.host.present = PresentHook;
  m.host.close = TtyBackendClose;
  m.mouse.present = true;  // the terminal's mouse: a two-button driver
  m.mouse.buttonsCount = 2;
  // The terminal draws its own pointer and says nothing of it until it
  // moves: until then the program's pointer is one nobody sees.
  m.mouse.unseen = true;
  return 0;
}

void TtyBackendClose(Machine& m) {
  if (m.host.poll != Poll || m.host.ctx == nullptr) return;
  TtyBackend& b = *static_cast<TtyBackend*>(m.host.ctx);
  b.closing = true;
  Start(b);
  OutBuf& o = b.ob;
  o.len = 0;
  o.overflow = false;
  OutPut(o, b.leave, b.leaveLen);
  OutStr(o, "\x1b[H\x1b[2J");
  WriteFinalText(b, m, o);
  // One more device-attributes request: once it is answered, nothing the
  // terminal says can reach whatever reads the terminal next. A terminal
  // that has not answered the start-up request in its time gets only a
  // moment: it may never answer, and the next pass takes late answers in
  // its stride.
  OutStr(o, "\x1b[c");
  TtyTermWrite(b.term, o.data, o.len);
  ++b.daPending;
  int64_t now = TtyNowMs();
  int64_t until = now + kCloseDrainMs;
  if (!b.answered) until = std::min(until, std::max(now + kSilentDrainMs, b.openMs + kFirstAnswerMs));
  while (b.daPending > 0) {
    int64_t t = TtyNowMs();
    if (t >= until) break;
    if (!TtyTermWait(b.term, static_cast<int>(until - t))) break;
    ReadInput(b, nullptr);
  }
  TtyTermClose(b.term);
  m.host = HostOps{};
  FreeBackend(&b);
}

}  // namespace qk

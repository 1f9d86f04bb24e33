// The loop's window. The owner (the process qk was started as) holds the
// window, the master side of the pseudo-terminal and the command
// terminal's emulator; the loop runs in a child that is the session leader
// on the terminal's other side, so Ctrl+C typed in the window reaches the
// running command (and the loop) as a signal, exactly as in a terminal, and
// closing the window hangs the terminal up.
//
// The owner waits on everything at once: the passes' requests, the
// terminal's output, the window's events (the X connection), signals. A
// pass that is connected takes the window's events itself, through its
// requests; otherwise the owner turns them into the bytes a terminal sends.
#include "batch/window_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "batch/term_screen.h"
#include "batch/window_session.h"
#include "platform/machine.h"
#include "platform/render/render.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_remote.h"
#include "platform/window/window_wire.h"

namespace qk {

namespace {

constexpr int kPasses = kWirePasses;  // the loop's pass, and one that is ending
constexpr int kBlinkMs = 500;
// A terminal screen that stays empty (a CLS before a command that prints
// nothing) replaces the menu only after this long, so a quick item does
// not flash the screen.
constexpr int kBlankShowMs = 200;
// Keys typed while one pass ends and the next starts belong to the next
// pass, not to the terminal: the window keeps its events this long after
// a pass (and before the first) before the terminal takes them.
constexpr int kBetweenPassesMs = 300;
// After the hang-up, how long the loop has to end before it is killed.
constexpr int kHangupGraceMs = 5000;

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct Pass {
  int sock = -1;
  const WireScreen* screen = nullptr;
  int serial = 0;  // passes counted from the loop's start
  // An Events request waiting for the window's events, answered when they
  // come or at its deadline; the owner goes on meanwhile.
  bool waiting = false;
  int cap = 0;
  int64_t deadline = 0;
};

enum class Shown { Terminal, PassFrame };

struct Owner {
  const WindowModuleApi* api = nullptr;
  pid_t runner = -1;
  int runnerStatus = 0;
  bool runnerDone = false;
  int master = -1;
  bool masterEof = false;
  int connector = -1;
  int signals = -1;
  int xfd = -1;
  Pass passes[kPasses];
  Machine term;  // the command terminal as the PC-98 shows it
  Machine pass;  // the screen a pass last handed over
  WireScreen shot;  // a pass's screen as read once, then checked
  WireReply reply;
  TermView view;
  uint8_t rgb[kScreenRgbBytes];  // what the window shows
  Shown shown = Shown::Terminal;
  bool termOutput = false;  // the terminal changed since a pass last drew
  int64_t termOutputSince = 0;
  bool termShownOnce = false;
  uint32_t termText = 0, termGfx = 0;  // the generations of the terminal screen shown
  bool blinkOn = true;
  bool redraw = true;
  bool shift = false;
  bool userClosed = false;  // the close button, or a signal to the owner
  bool windowClosed = false;
  bool hungUp = false;
  int64_t hungUpAt = 0;
  int64_t startMs = 0;
  int64_t passEndedAt = 0;
  int passCount = 0;
  int stopSignal = 0;
  int trace = -1;  // QK_WINDOW_TRACE: a record of keys, frames and bells (the benchmark, the tests)
  char tail[2048];  // the terminal's last output, for an error end
  size_t tailLen = 0;
};

// One line of the benchmark's record, in microseconds of the monotonic
// clock, which every process on the machine shares.
void Trace(const Owner& o, const char* what, int pass) {
  if (o.trace < 0) return;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  char line[64];
  int n = std::snprintf(line, sizeof line, "%s %d %lld\n", what, pass,
                        static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000);
  if (n > 0 && write(o.trace, line, static_cast<size_t>(n)) < 0) return;
}

bool AnyPass(const Owner& o) {
  for (const Pass& p : o.passes)
    if (p.sock >= 0) return true;
  return false;
}

void WriteAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // a terminal whose input is full drops the rest
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// --- The end ---

void CloseWindow(Owner& o) {
  if (o.windowClosed) return;
  o.windowClosed = true;
  WindowKeepPlace(o.api);
  o.api->close();
}

// Closing the terminal's master side hangs it up: the kernel sends SIGHUP
// to the loop and to the command in the foreground, as a terminal
// emulator's close does.
// Commands in the background (process groups of their own) get the
// SIGHUP too; whatever is left of the session when the grace ends is
// killed, SIGHUP ignored or not.
void HangUp(Owner& o) {
  if (o.hungUp) return;
  o.hungUp = true;
  o.hungUpAt = NowMs();
  CloseWindow(o);
  // The kernel sends the foreground group its SIGHUP itself.
  const pid_t foreground = o.master >= 0 ? tcgetpgrp(o.master) : 0;
  if (o.master >= 0) close(o.master);
  o.master = -1;
  if (o.runner > 0) SignalSession(o.runner, SIGHUP, foreground > 0 ? foreground : 0);
}

// --- Passes ---

void EndPass(Owner& o, Pass& p) {
  close(p.sock);
  if (p.screen != nullptr) munmap(const_cast<WireScreen*>(p.screen), sizeof(WireScreen));
  p = Pass{};
  o.passEndedAt = NowMs();
  if (!o.windowClosed) o.api->hostPointer(true);
  // A close that came during a pass let the pass end on its own; the loop
  // ends now.
  if (o.userClosed && !AnyPass(o)) HangUp(o);
}

// A screen the owner may map: a memfd sealed so that it can never shrink
// under the mapping (a shrunk mapping faults when read), and large enough.
bool SafeScreen(int fd) {
  struct stat sb;
  const int seals = fcntl(fd, F_GET_SEALS);
  return seals >= 0 && (seals & F_SEAL_SHRINK) != 0 && fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) &&
         sb.st_size >= static_cast<off_t>(sizeof(WireScreen));
}

bool SeqPacket(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_SEQPACKET;
}

// A pass that is not taken finds why on its socket.
void Refuse(int sock, WireOpen why) {
  WireReply r{};
  r.ok = why;
  r.x = kPasses;
  send(sock, &r, offsetof(WireReply, events), MSG_NOSIGNAL | MSG_DONTWAIT);
  close(sock);
}

void TakePass(Owner& o) {
  uint32_t hello = 0;
  iovec iov{&hello, sizeof hello};
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n = recvmsg(o.connector, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
  if (n <= 0) return;
  int fds[2] = {-1, -1};
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // Whatever came is closed unless it is exactly the two expected.
    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    int got[2];
    for (size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      if (i < 2 && count == 2) got[i] = fd;
      else close(fd);
    }
    if (count == 2 && fds[0] < 0) {
      fds[0] = got[0];
      fds[1] = got[1];
    } else if (count == 2) {
      close(got[0]);
      close(got[1]);
    }
  }
  if (fds[0] < 0 || fds[1] < 0 || hello != kWireHello || !SeqPacket(fds[0])) {
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    return;
  }
  Pass* slot = nullptr;
  for (Pass& p : o.passes)
    if (p.sock < 0 && slot == nullptr) slot = &p;
  void* map = MAP_FAILED;
  if (slot != nullptr && SafeScreen(fds[1]))
    map = mmap(nullptr, sizeof(WireScreen), PROT_READ, MAP_SHARED, fds[1], 0);
  close(fds[1]);
  if (map == MAP_FAILED) {
    Refuse(fds[0], slot == nullptr ? kWireBusy : kWireRefused);
    return;
  }
  // A pass that does not read its answers fills this small queue and is
  // dropped: the owner never waits for a client.
  const int queue = 4 * static_cast<int>(sizeof(WireReply));
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &queue, sizeof queue);
  slot->sock = fds[0];
  slot->screen = static_cast<const WireScreen*>(map);
  slot->serial = ++o.passCount;
  Trace(o, "pass", slot->serial);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A pass's screen as its own window would compose it. The pass may write
// the shared screen at any time: it is read once into the owner's copy,
// whose every field that picks a place or an entry is then brought into
// range.
bool ShowPassScreen(Owner& o, const WireScreen& shared) {
  WireScreen& w = o.shot;
  std::memcpy(static_cast<void*>(&w), &shared, sizeof w);
  Machine& m = o.pass;
  std::memcpy(m.text.ch, w.ch, sizeof w.ch);
  std::memcpy(m.text.attr, w.attr, sizeof w.attr);
  std::memcpy(m.gfx.page[0], w.pixels, sizeof w.pixels);
  m.gfx.drawn[0] = true;
  m.gfx.displayPage = 0;
  for (int i = 0; i < 16; ++i) {
    m.gfx.palette[i].g = w.palette[i].g & 15;
    m.gfx.palette[i].r = w.palette[i].r & 15;
    m.gfx.palette[i].b = w.palette[i].b & 15;
  }
  auto flag = [](const bool& b) {
    uint8_t v;
    std::memcpy(&v, &b, 1);
    return v != 0;
  };
  m.gfx.analog16 = flag(w.analog16);
  m.con.cursorShown = flag(w.cursorShown);
  m.con.col = Clamp(w.cursorCol, 0, kCols - 1);
  m.con.row = Clamp(w.cursorRow, 0, kRows - 1);
  const MouseDriver& d = w.mouse;
  MouseDriver& mouse = m.mouse;
  mouse = MouseDriver{};
  mouse.present = flag(d.present);
  mouse.shownCounter = d.shownCounter;
  mouse.x = Clamp(d.x, -1024, 2048);
  mouse.y = Clamp(d.y, -1024, 2048);
  mouse.hotX = Clamp(d.hotX, -1024, 1024);
  mouse.hotY = Clamp(d.hotY, -1024, 1024);
  std::memcpy(mouse.andMask, d.andMask, sizeof mouse.andMask);
  std::memcpy(mouse.xorMask, d.xorMask, sizeof mouse.xorMask);
  if (!ComposeScreen(m, o.rgb, flag(w.blinkOn))) return false;
  DrawPointer(m.mouse, o.rgb);
  return true;
}

// Never waits: a pass whose queue is full has stopped reading and is
// dropped (false).
bool Reply(const Pass& p, const WireReply& r, int events) {
  const size_t len = offsetof(WireReply, events) + sizeof(WindowEvent) * static_cast<size_t>(events);
  return send(p.sock, &r, len, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(len);
}

// The events a waiting pass gets, now or at its deadline; false when the
// pass was dropped.
bool AnswerEvents(Owner& o, Pass& p, bool deadline) {
  WireReply& r = o.reply;
  r.ok = 0;
  r.count = 0;
  if (o.windowClosed) {
    // No window to take input from: the pass is asked to end.
    r.count = 1;
    r.events[0] = WindowEvent{};
    r.events[0].kind = WindowEvent::Close;
  } else {
    r.count = o.api->events(r.events, p.cap, 0);
  }
  if (r.count == 0 && !deadline) return true;
  p.waiting = false;
  for (int i = 0; i < r.count; ++i) {
    const WindowEvent::Kind k = r.events[i].kind;
    if (k == WindowEvent::Key || k == WindowEvent::Char) Trace(o, "key", p.serial);
    if (k == WindowEvent::Close) o.userClosed = true;
    if (k == WindowEvent::Shift) o.shift = r.events[i].down;
  }
  return Reply(p, r, r.count);
}

// As a wait for the window's events would: the answer goes once anything
// came from the display server (even what makes no event of ours), or at
// the deadline.
void ServeWaiting(Owner& o, bool displaySpoke) {
  const int64_t now = NowMs();
  for (Pass& p : o.passes)
    if (p.sock >= 0 && p.waiting && !AnswerEvents(o, p, displaySpoke || now >= p.deadline)) EndPass(o, p);
}

void ServePass(Owner& o, Pass& p) {
  WireRequest q;
  ssize_t n = recv(p.sock, &q, sizeof q, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n != static_cast<ssize_t>(sizeof q)) {
    EndPass(o, p);
    return;
  }
  WireReply& r = o.reply;
  r.ok = 0;
  r.count = 0;
  bool kept = true;
  switch (q.op) {
    case WireOp::Open:
      r.ok = o.userClosed || o.hungUp ? kWireClosing : kWireTaken;
      kept = Reply(p, r, 0);
      break;
    case WireOp::Events:
      p.waiting = true;
      p.cap = q.a < 1 ? 1 : q.a > kWireEvents ? kWireEvents : q.a;
      p.deadline = NowMs() + (q.b < 0 ? 0 : q.b > 1000 ? 1000 : q.b);
      kept = AnswerEvents(o, p, q.b <= 0);
      break;
    case WireOp::Screen: {
      const bool composed = !o.windowClosed && ShowPassScreen(o, *p.screen);
      // Once composed, the pass may go on while the window system takes
      // the frame (it waits for the display server).
      kept = Reply(p, r, 0);
      if (composed) {
        o.api->present(o.rgb);
        Trace(o, "frame", p.serial);
        o.shown = Shown::PassFrame;
        o.termOutput = false;
      }
      break;
    }
    case WireOp::Warp:
      if (!o.windowClosed) o.api->warp(q.a, q.b);
      break;
    case WireOp::HostPointer:
      if (!o.windowClosed) o.api->hostPointer(q.a != 0);
      break;
    case WireOp::Position:
      r.x = r.y = 0;
      if (!o.windowClosed) o.api->position(&r.x, &r.y);
      kept = Reply(p, r, 0);
      break;
    case WireOp::Bell:
      if (!o.windowClosed && o.api->bell()) Trace(o, "bell", p.serial);
      break;
    case WireOp::Close: break;
    default: kept = false;  // not a pass of this program
  }
  if (!kept) EndPass(o, p);
}

// --- The terminal ---

void KeepTail(Owner& o, const char* bytes, size_t n) {
  constexpr size_t kCap = sizeof o.tail;
  if (n >= kCap) {
    std::memcpy(o.tail, bytes + n - kCap, kCap);
    o.tailLen = kCap;
    return;
  }
  if (o.tailLen + n > kCap) {
    const size_t drop = o.tailLen + n - kCap;
    std::memmove(o.tail, o.tail + drop, o.tailLen - drop);
    o.tailLen -= drop;
  }
  std::memcpy(o.tail + o.tailLen, bytes, n);
  o.tailLen += n;
}

void ReadTerminal(Owner& o) {
  char buf[16384];
  char answer[1024];
  for (int round = 0; round < 8 && o.master >= 0; ++round) {
    ssize_t n = read(o.master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // EIO: nobody holds the other side now; it comes back with the next
      // command.
      if (n == 0 || errno != EAGAIN) o.masterEof = true;
      return;
    }
    KeepTail(o, buf, static_cast<size_t>(n));
    size_t back = o.api->termFeed(buf, static_cast<size_t>(n), answer, sizeof answer);
    if (back > 0) WriteAll(o.master, answer, back);
    if (!o.termOutput) o.termOutputSince = NowMs();
    o.termOutput = true;
  }
}

void TypeIntoTerminal(Owner& o, const WindowEvent& e) {
  if (o.master < 0) return;
  char bytes[64];
  size_t n = o.api->termKey(&e, o.shift, bytes, sizeof bytes);
  if (n > 0) WriteAll(o.master, bytes, n);
}

// The pointer over a text cell, for a command that asked for mouse
// reports.
void PointIntoTerminal(Owner& o, const WindowEvent& e) {
  if (o.master < 0 || o.shown != Shown::Terminal) return;
  char bytes[64];
  size_t n = o.api->termMouse(e.y / 16, e.x / 8, e.buttons, bytes, sizeof bytes);
  if (n > 0) WriteAll(o.master, bytes, n);
}

// The window's events while no pass takes them.
void PumpWindow(Owner& o) {
  if (o.windowClosed || AnyPass(o) || NowMs() - o.passEndedAt < kBetweenPassesMs) return;
  WindowEvent ev[kWireEvents];
  for (;;) {
    int n = o.api->events(ev, kWireEvents, 0);
    for (int i = 0; i < n; ++i) {
      const WindowEvent& e = ev[i];
      switch (e.kind) {
        case WindowEvent::Close:
          o.userClosed = true;
          HangUp(o);
          return;
        case WindowEvent::Redraw: o.redraw = true; break;
        case WindowEvent::Shift: o.shift = e.down; break;
        case WindowEvent::Key:
        case WindowEvent::Char:
        case WindowEvent::Text: TypeIntoTerminal(o, e); break;
        case WindowEvent::Pointer: PointIntoTerminal(o, e); break;
        default: break;
      }
    }
    if (n < kWireEvents - 3) return;
  }
}

bool TermBlank(const TermView& v) {
  for (const TermCell& c : v.cells)
    if ((c.ch > ' ' && c.ch != 0x3000) || (c.flags & (kTermBgDefault | kTermReverse)) != kTermBgDefault) return false;
  return true;
}

bool TermBlinks(const Owner& o) {
  if (o.view.cursorShown) return true;
  for (const TermCell& c : o.view.cells)
    if (c.flags & kTermBlink) return true;
  return false;
}

// Shows the terminal once it has something to show and no pass draws.
void DrawTerminal(Owner& o) {
  if (o.windowClosed) return;
  if (o.api->termScreen(&o.view)) ShowTermView(o.view, o.term);
  const int64_t now = NowMs();
  if (o.shown != Shown::Terminal) {
    if (AnyPass(o) || !o.termOutput) {
      if (o.redraw) o.api->present(o.rgb);
      o.redraw = false;
      return;
    }
    if (TermBlank(o.view) && now - o.termOutputSince < kBlankShowMs) return;
    o.shown = Shown::Terminal;
    o.redraw = true;
  }
  const bool blinkOn = ((now - o.startMs) / kBlinkMs) % 2 == 0;
  const bool same = !o.redraw && o.termShownOnce && o.termText == o.term.text.generation &&
                    o.termGfx == o.term.gfx.generation &&
                    (!TermBlinks(o) || blinkOn == o.blinkOn);
  if (same) return;
  if (!ComposeScreen(o.term, o.rgb, blinkOn)) return;
  o.api->present(o.rgb);
  o.termShownOnce = true;
  o.redraw = false;
  o.blinkOn = blinkOn;
  o.termText = o.term.text.generation;
  o.termGfx = o.term.gfx.generation;
}

// The last lines the terminal was sent, as plain text: escape sequences
// and control characters left out, so a screen cleared after a message
// does not take the message with it.
void CopyLastLines(const Owner& o, int fd) {
  char text[sizeof o.tail + 1];
  size_t n = 0;
  // The kept bytes may begin inside a character.
  size_t start = 0;
  while (start < o.tailLen && (static_cast<uint8_t>(o.tail[start]) & 0xC0) == 0x80) ++start;
  for (size_t i = start; i < o.tailLen; ++i) {
    const uint8_t c = static_cast<uint8_t>(o.tail[i]);
    if (c == 0x1B && i + 1 < o.tailLen) {
      const uint8_t kind = static_cast<uint8_t>(o.tail[++i]);
      if (kind == '[') {  // CSI: up to its final byte
        while (i + 1 < o.tailLen && (static_cast<uint8_t>(o.tail[i + 1]) < 0x40 || static_cast<uint8_t>(o.tail[i + 1]) > 0x7E)) ++i;
        ++i;
      } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {  // strings: up to BEL or ST
        while (i + 1 < o.tailLen && o.tail[i + 1] != '\a' && o.tail[i + 1] != '\x1b') ++i;
        ++i;
      }
      continue;
    }
    if (c == '\n' || c == '\t' || c >= 0x20) text[n++] = static_cast<char>(c == '\t' ? ' ' : c);
  }
  // Blank lines say nothing here.
  size_t from = 0;
  while (from < n) {
    size_t end = from;
    while (end < n && text[end] != '\n') ++end;
    size_t last = end;
    while (last > from && text[last - 1] == ' ') --last;
    if (last > from) {
      WriteAll(fd, text + from, last - from);
      WriteAll(fd, "\n", 1);
    }
    from = end + 1;
  }
}

int Timeout(const Owner& o) {
  const int64_t now = NowMs();
  int64_t t = -1;
  auto atMost = [&t](int64_t ms) {
    if (ms < 0) ms = 0;
    if (t < 0 || ms < t) t = ms;
  };
  if (o.hungUp) {
    // Once the loop has ended, what is left of its session is looked at
    // now and then until the grace ends; after it, until it is gone.
    const int64_t left = o.hungUpAt + kHangupGraceMs - now;
    atMost(o.runnerDone || left <= 0 ? 50 : left);
  }
  for (const Pass& p : o.passes)
    if (p.sock >= 0 && p.waiting) {
      atMost(p.deadline - now);
      if (o.xfd < 0) atMost(20);
    }
  if (!o.hungUp && !AnyPass(o)) {
    if (now - o.passEndedAt < kBetweenPassesMs) atMost(o.passEndedAt + kBetweenPassesMs - now);
    if (o.xfd < 0) atMost(20);
    if (o.shown == Shown::Terminal && TermBlinks(o)) atMost(kBlinkMs - (now - o.startMs) % kBlinkMs);
    if (o.shown != Shown::Terminal && o.termOutput) atMost(o.termOutputSince + kBlankShowMs - now);
  }
  return static_cast<int>(t > 1000 ? 1000 : t);
}

void TakeSignals(Owner& o) {
  signalfd_siginfo si;
  while (read(o.signals, &si, sizeof si) == static_cast<ssize_t>(sizeof si)) {
    if (si.ssi_signo == SIGCHLD) continue;
    // Stopping qk stops the loop, as closing the window does.
    o.stopSignal = static_cast<int>(si.ssi_signo);
    o.userClosed = true;
    HangUp(o);
  }
  int status = 0;
  if (!o.runnerDone && waitpid(o.runner, &status, WNOHANG) == o.runner) {
    o.runnerDone = true;
    o.runnerStatus = status;
  }
}

int Serve(Owner& o) {
  o.startMs = o.passEndedAt = NowMs();
  const char* trace = std::getenv("QK_WINDOW_TRACE");
  if (trace != nullptr && *trace != '\0') o.trace = open(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  o.xfd = o.api->eventFd();
  for (;;) {
    pollfd fds[5 + kPasses];
    int n = 0;
    fds[n++] = pollfd{o.signals, POLLIN, 0};
    fds[n++] = pollfd{o.connector, POLLIN, 0};
    const int masterAt = n;
    fds[n++] = pollfd{o.master >= 0 && !o.masterEof ? o.master : -1, POLLIN, 0};
    bool waiting = false;
    for (const Pass& p : o.passes) waiting = waiting || (p.sock >= 0 && p.waiting);
    const bool takesEvents =
        !o.windowClosed && (waiting || (!AnyPass(o) && NowMs() - o.passEndedAt >= kBetweenPassesMs));
    const int xAt = n;
    fds[n++] = pollfd{takesEvents ? o.xfd : -1, POLLIN, 0};
    const int passAt = n;
    for (const Pass& p : o.passes) fds[n++] = pollfd{p.sock, POLLIN, 0};
    PumpWindow(o);
    DrawTerminal(o);
    PumpWindow(o);
    ServeWaiting(o, false);
    int ready = poll(fds, static_cast<nfds_t>(n), Timeout(o));
    if (ready < 0 && errno != EINTR) break;
    TakeSignals(o);
    if (o.runnerDone && !o.hungUp) break;
    if (o.hungUp) {
      // Closed: the loop and every command it started, each in a process
      // group of its own, end; after the grace they are killed.
      const bool graceOver = NowMs() - o.hungUpAt >= kHangupGraceMs;
      if (graceOver && !o.runnerDone) kill(-o.runner, SIGKILL);
      const int left = o.runnerDone || graceOver ? SignalSession(o.runner, graceOver ? SIGKILL : 0) : 1;
      if (o.runnerDone && left == 0) break;
    }
    if (fds[xAt].revents != 0) ServeWaiting(o, true);
    if (fds[1].revents & POLLIN) TakePass(o);
    for (int i = 0; i < kPasses; ++i)
      if (fds[passAt + i].revents != 0 && o.passes[i].sock >= 0) ServePass(o, o.passes[i]);
    // A terminal that was hung up on its other side comes back when the
    // next command opens it: look again now and then.
    if (fds[masterAt].revents != 0) ReadTerminal(o);
    if (o.masterEof && o.master >= 0) {
      o.masterEof = false;
      ReadTerminal(o);
    }
  }
  for (Pass& p : o.passes)
    if (p.sock >= 0) EndPass(o, p);
  if (o.master >= 0) ReadTerminal(o);
  CloseWindow(o);
  if (o.userClosed) return o.stopSignal != 0 ? 128 + o.stopSignal : 0;
  const int code = WIFEXITED(o.runnerStatus) ? WEXITSTATUS(o.runnerStatus)
                   : WIFSIGNALED(o.runnerStatus) ? 128 + WTERMSIG(o.runnerStatus)
                                                 : 1;
  // The window that showed why the loop failed is gone: its last words
  // stay readable on qk's own stderr (the terminal it came from, or the
  // desktop's log).
  if (code != 0) CopyLastLines(o, 2);
  return code;
}

// --- The start ---

// The loop's side: a session of its own on the terminal, which becomes
// its controlling terminal and its standard streams.
[[noreturn]] void StartRunnerFailed(const char* what) {
  std::fprintf(stderr, "qk: the loop's terminal: %s: %s\n", what, std::strerror(errno));
  _exit(2);
}

void BecomeRunner(const char* slaveName, int client, int go) {
  if (setsid() < 0) StartRunnerFailed("setsid");
  int slave = open(slaveName, O_RDWR);
  if (slave < 0) StartRunnerFailed(slaveName);
  ioctl(slave, TIOCSCTTY, 0);
  // Messages stay on qk's own stderr until the window is there.
  char ok = 0;
  ssize_t got;
  do got = read(go, &ok, 1);
  while (got < 0 && errno == EINTR);
  if (got != 1) _exit(2);  // the window did not open; the owner said why
  close(go);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  if (slave > 2) close(slave);
  // Handed on to the passes alone (batch/spawn.cpp): a command never gets
  // the window's socket.
  fcntl(client, F_SETFD, FD_CLOEXEC);
  char fd[16];
  std::snprintf(fd, sizeof fd, "%d", client);
  setenv(kWindowFdVar, fd, 1);
  // The commands see the terminal they run on, not the one qk came from.
  setenv("TERM", "xterm-256color", 1);
  unsetenv("COLORTERM");
  unsetenv("LINES");
  unsetenv("COLUMNS");
}

}  // namespace

bool WantsLoopWindow() {
  const char* d = std::getenv("QKDISPLAY");
  return d != nullptr && std::strcmp(d, "window") == 0 && LoopWindowApi() == nullptr;
}

int RunLoopWindow() {
  auto o = std::make_unique<Owner>();
  MachineReset(o->term);
  MachineReset(o->pass);
  ClearText(o->term.text, ' ', kAttrWhite);
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
    std::fprintf(stderr, "qk: no window: no pseudo-terminal: %s\n", std::strerror(errno));
    return 2;
  }
  char slaveName[128];
  std::snprintf(slaveName, sizeof slaveName, "%s", ptsname(master));
  winsize ws{};
  ws.ws_row = kTermRows;
  ws.ws_col = kTermCols;
  ws.ws_xpixel = 640;
  ws.ws_ypixel = 400;
  ioctl(master, TIOCSWINSZ, &ws);
  termios t;
  if (tcgetattr(master, &t) == 0) {
    t.c_iflag |= IUTF8;
    tcsetattr(master, TCSANOW, &t);
  }
  int sv[2], go[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0 || pipe2(go, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "qk: no window: %s\n", std::strerror(errno));
    return 2;
  }
  fcntl(sv[0], F_SETFD, FD_CLOEXEC);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "qk: no window: fork: %s\n", std::strerror(errno));
    return 2;
  }
  if (pid == 0) {
    close(master);
    close(sv[0]);
    close(go[1]);
    BecomeRunner(slaveName, sv[1], go[0]);
    return -1;
  }
  close(sv[1]);
  close(go[0]);
  o->runner = pid;
  o->master = master;
  o->connector = sv[0];
  fcntl(master, F_SETFL, O_NONBLOCK);
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  o->signals = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  int code = 0;
  o->api = WindowOpen(o->term, o->rgb, nullptr, &code);
  if (o->api == nullptr || o->signals < 0 || !o->api->termOpen()) {
    if (o->api != nullptr) {
      std::fprintf(stderr, "qk: no window: the command terminal did not start\n");
      o->api->close();
      code = 2;
    }
    close(go[1]);
    waitpid(pid, nullptr, 0);
    return code;
  }
  char ok = 1;
  WriteAll(go[1], &ok, 1);
  close(go[1]);
  return Serve(*o);
}

}  // namespace qk

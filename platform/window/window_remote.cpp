// The client side of the loop's window: every call of the window module's
// table becomes a request to the process that owns the window. The screen
// travels through shared memory, the rest as small messages.
#include "platform/window/window_remote.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine.h"
#include "platform/window/window_wire.h"

namespace qk {

namespace {

struct Remote {
  int sock = -1;
  WireScreen* screen = nullptr;
  bool lost = false;  // the window's owner is gone
  char failure[160] = "";
  WireReply reply;
};

Remote& R() {
  static Remote r;
  return r;
}

bool Send(const WireRequest& q) {
  Remote& r = R();
  if (r.lost) return false;
  ssize_t n;
  do n = send(r.sock, &q, sizeof q, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof q)) r.lost = true;
  return !r.lost;
}

// The answer to the request just sent; false once the owner is gone.
bool Ask(const WireRequest& q) {
  Remote& r = R();
  if (!Send(q)) return false;
  ssize_t n;
  do n = recv(r.sock, &r.reply, sizeof r.reply, 0);
  while (n < 0 && errno == EINTR);
  if (n < static_cast<ssize_t>(offsetof(WireReply, events))) r.lost = true;
  return !r.lost;
}

// The hello: this pass's socket and screen, handed over on the loop's
// descriptor.
bool Connect(int loopFd, const char** failure) {
  Remote& r = R();
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
    std::snprintf(r.failure, sizeof r.failure, "the loop's window: %s", std::strerror(errno));
    *failure = r.failure;
    return false;
  }
  // Sealed at its size: the window's owner maps only a screen that can
  // never shrink under it.
  int mem = memfd_create("qk-screen", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  void* map = MAP_FAILED;
  if (mem >= 0 && ftruncate(mem, sizeof(WireScreen)) == 0 &&
      fcntl(mem, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
    map = mmap(nullptr, sizeof(WireScreen), PROT_READ | PROT_WRITE, MAP_SHARED, mem, 0);
  if (map == MAP_FAILED) {
    std::snprintf(r.failure, sizeof r.failure, "the loop's window: no shared screen (%s)", std::strerror(errno));
    *failure = r.failure;
    if (mem >= 0) close(mem);
    close(sv[0]);
    close(sv[1]);
    return false;
  }
  uint32_t hello = kWireHello;
  iovec iov{&hello, sizeof hello};
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(2 * sizeof(int));
  const int fds[2] = {sv[1], mem};
  std::memcpy(CMSG_DATA(c), fds, sizeof fds);
  ssize_t sent;
  do sent = sendmsg(loopFd, &msg, MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  close(sv[1]);
  close(mem);
  if (sent != static_cast<ssize_t>(sizeof hello)) {
    std::snprintf(r.failure, sizeof r.failure, "the loop's window is gone");
    *failure = r.failure;
    munmap(map, sizeof(WireScreen));
    close(sv[0]);
    return false;
  }
  r.sock = sv[0];
  r.screen = static_cast<WireScreen*>(map);
  return true;
}

bool Open(const WindowOpenArgs*, const char** failure) {
  Remote& r = R();
  const char* v = std::getenv(kWindowFdVar);
  if (!Connect(std::atoi(v), failure)) return false;
  // A pass that is not taken finds why on its socket, though it can send
  // nothing.
  const WireRequest open{WireOp::Open, 0, 0};
  if (send(r.sock, &open, sizeof open, MSG_NOSIGNAL) < 0) {
  }
  // The close after a refusal is reported first (a reset: the request is
  // left unread), the answer after it.
  ssize_t n;
  int resets = 0;
  do n = recv(r.sock, &r.reply, sizeof r.reply, 0);
  while (n < 0 && (errno == EINTR || (errno == ECONNRESET && resets++ == 0)));
  const bool answered = n >= static_cast<ssize_t>(offsetof(WireReply, events));
  if (!answered) r.lost = true;
  if (answered && r.reply.ok == kWireTaken) return true;
  if (!answered) std::snprintf(r.failure, sizeof r.failure, "the loop's window did not answer");
  else if (r.reply.ok == kWireBusy)
    std::snprintf(r.failure, sizeof r.failure, "the loop's window serves %d menus already and takes no more",
                  static_cast<int>(r.reply.x));
  else if (r.reply.ok == kWireRefused) std::snprintf(r.failure, sizeof r.failure, "the loop's window refused this menu's screen");
  else std::snprintf(r.failure, sizeof r.failure, "the loop's window is closing");
  *failure = r.failure;
  return false;
}

void Close() { Send(WireRequest{WireOp::Close, 0, 0}); }

int Events(WindowEvent* out, int cap, int waitMs) {
  Remote& r = R();
  if (cap > kWireEvents) cap = kWireEvents;
  if (!Ask(WireRequest{WireOp::Events, cap, waitMs})) {
    // Nobody shows the screen any more: the pass ends as at a close.
    if (cap < 1) return 0;
    out[0] = WindowEvent{};
    out[0].kind = WindowEvent::Close;
    return 1;
  }
  int n = r.reply.count < 0 ? 0 : r.reply.count > cap ? cap : r.reply.count;
  std::memcpy(out, r.reply.events, sizeof(WindowEvent) * static_cast<size_t>(n));
  return n;
}

// Composed screens never come here: the loop's window composes them
// (LoopWindowShow).
void Present(const uint8_t*) {}

void Warp(int x, int y) { Send(WireRequest{WireOp::Warp, x, y}); }

void HostPointer(bool shown) { Send(WireRequest{WireOp::HostPointer, shown ? 1 : 0, 0}); }

void Position(int* x, int* y) {
  Remote& r = R();
  if (Ask(WireRequest{WireOp::Position, 0, 0})) {
    *x = r.reply.x;
    *y = r.reply.y;
  }
}

// Rung by the window's owner; the pass cannot know whether it rang.
bool Bell() { return Send(WireRequest{WireOp::Bell, 0, 0}); }

int NoFd() { return -1; }
bool NoTerm() { return false; }
size_t NoFeed(const char*, size_t, char*, size_t) { return 0; }
size_t NoKey(const WindowEvent*, bool, char*, size_t) { return 0; }
bool NoScreen(TermView*) { return false; }
size_t NoMouse(int, int, int, char*, size_t) { return 0; }

constexpr WindowModuleApi kApi{kWindowAbi, Open,   Close, Events, Present,  Warp,    HostPointer,
                               Position,   NoFd,   NoTerm, NoFeed, NoKey, NoScreen, NoMouse, Bell};

}  // namespace

bool IsLoopWindowApi(const WindowModuleApi* api) { return api == &kApi; }

void LoopWindowShow(const Machine& m, bool blinkOn) {
  Remote& r = R();
  if (r.lost) return;
  WireScreen& w = *r.screen;
  std::memcpy(w.ch, m.text.ch, sizeof w.ch);
  std::memcpy(w.attr, m.text.attr, sizeof w.attr);
  std::memcpy(w.pixels, m.gfx.page[m.gfx.displayPage & 1], sizeof w.pixels);
  std::memcpy(w.palette, m.gfx.palette, sizeof w.palette);
  w.mouse = m.mouse;
  w.cursorCol = m.con.col;
  w.cursorRow = m.con.row;
  w.analog16 = m.gfx.analog16;
  w.cursorShown = m.con.cursorShown;
  w.blinkOn = blinkOn;
  // Answered once the screen is shown, so the next frame never overwrites
  // one being read.
  Ask(WireRequest{WireOp::Screen, 0, 0});
}

const WindowModuleApi* LoopWindowApi() {
  const char* v = std::getenv(kWindowFdVar);
  if (v == nullptr || *v < '0' || *v > '9') return nullptr;
  char* end = nullptr;
  long fd = std::strtol(v, &end, 10);
  if (*end != '\0' || fd < 3 || fd > 1 << 20) return nullptr;
  // Only a socket of the loop counts: a variable left over in the
  // environment of a program started elsewhere names nothing, or
  // something else.
  int type = 0;
  socklen_t len = sizeof type;
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_SEQPACKET) return nullptr;
  return &kApi;
}

}  // namespace qk

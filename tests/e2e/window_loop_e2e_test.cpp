// The whole loop with the window display on an X server of its own: qk
// --window keeps one window for every pass, the commands of an item run on
// its text screen, keys typed into the window reach them, and closing the
// window ends everything. Driven with xdotool, read with xwd.
#if defined(QK_HAVE_WINDOW) && defined(QK_HAVE_RENDER) && defined(QK_BATCH_PATH) && __has_include(<X11/Xlib.h>)
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/render/render.h"
#include "platform/text_plane.h"
#include "platform/window/window_wire.h"
#include "tests/support/processes.h"
#include "tests/support/require.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/xvfb.h"
#include "tests/support/temp_dir.h"

namespace qk::test {
namespace {

// --- A hostile client of the loop's window ---
//
// Started in place of the first pass (QK_EXE_OVERRIDE runs this test
// program with QK_TEST_HOSTILE set), it attacks the window's owner through
// the pass's descriptor, notes what it saw in the file QK_TEST_HOSTILE_LOG,
// then becomes the real pass (qk_exe), its attacking connections still
// open.

// A connection as a pass makes it; the screen sealed or not.
int Connect(int loop, bool sealed, int* memOut) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0) return -1;
  int mem = memfd_create("hostile", sealed ? MFD_ALLOW_SEALING : 0);
  if (mem < 0 || ftruncate(mem, sizeof(WireScreen)) != 0) return -1;
  if (sealed && fcntl(mem, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) return -1;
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
  if (sendmsg(loop, &msg, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof hello)) return -1;
  close(sv[1]);
  *memOut = mem;
  return sv[0];
}

// Open's answer, or -1 when none came within two seconds.
int Open(int sock) {
  // A refused pass finds why on its socket, though it cannot send.
  WireRequest q{WireOp::Open, 0, 0};
  if (send(sock, &q, sizeof q, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof q)) {
  }
  pollfd p{sock, POLLIN, 0};
  WireReply r{};
  if (poll(&p, 1, 2000) != 1) return -1;
  // The refusal's close reports a reset first, then the answer.
  ssize_t got = recv(sock, &r, sizeof r, MSG_DONTWAIT);
  if (got < 0 && errno == ECONNRESET) got = recv(sock, &r, sizeof r, MSG_DONTWAIT);
  if (got < static_cast<ssize_t>(offsetof(WireReply, events))) return -1;
  return r.ok;
}

[[noreturn]] void Hostile(const std::string& mode, char** argv) {
  const int loop = std::atoi(std::getenv(kWindowFdVar));
  std::string seen;
  int mem = -1;
  if (mode == "shrink") {
    // A screen handed over, then shrunk to nothing before it is shown.
    const int sock = Connect(loop, false, &mem);
    if (sock >= 0 && ftruncate(mem, 0) == 0) {
      seen = "open " + std::to_string(Open(sock));
      WireRequest q{WireOp::Screen, 0, 0};
      if (send(sock, &q, sizeof q, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof q)) Open(sock);
    }
  } else if (mode == "unread") {
    // Requests by the thousand, no answer ever read.
    const int sock = Connect(loop, true, &mem);
    int sent = 0, full = 0;
    WireRequest q{WireOp::Position, 0, 0};
    while (sock >= 0 && sent < 20000 && full < 100) {
      if (send(sock, &q, sizeof q, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(sizeof q)) {
        ++sent;
      } else if (errno == EAGAIN) {
        ++full;
        pollfd p{sock, POLLOUT, 0};
        poll(&p, 1, 10);
      } else {
        break;  // dropped
      }
    }
    seen = "sent " + std::to_string(sent);
  } else if (mode == "held") {
    // Every connection the window serves, taken and kept.
    for (int i = 0; i < kWirePasses; ++i) {
      const int sock = Connect(loop, true, &mem);
      if (i > 0) seen += ' ';
      seen += std::to_string(sock >= 0 ? Open(sock) : -1);
    }
  }
  std::ofstream(std::getenv("QK_TEST_HOSTILE_LOG")) << seen << "\n";
  unsetenv("QK_TEST_HOSTILE");
  argv[0] = const_cast<char*>(QK_EXE_PATH);
  execv(QK_EXE_PATH, argv);
  _exit(127);
}

// Runs before the tests when this program is started as the hostile pass.
[[maybe_unused]] const bool kHostileStart = [] {
  const char* mode = std::getenv("QK_TEST_HOSTILE");
  if (mode == nullptr || *mode == '\0') return false;
  // The pass's arguments, as qk gave them.
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  static std::vector<std::string> words;
  for (std::string w; std::getline(cmdline, w, '\0');) words.push_back(w);
  static std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  Hostile(mode, argv.data());
}();

constexpr int kWinX = 40, kWinY = 30;  // where the window opens, through the kept place

struct Box {
  int x0, y0, x1, y1;  // both ends included
};

// Pixels of a 640 x 400 shot that differ from the program's PNG, outside
// the boxes.
int Differences(const Rgb& a, const Rgb& b, const std::vector<Box>& skip) {
  int n = 0;
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      bool skipped = false;
      for (const Box& s : skip) skipped = skipped || (x >= s.x0 && x <= s.x1 && y >= s.y0 && y <= s.y1);
      size_t i = (size_t(y) * kScreenW + x) * 3;
      if (!skipped && std::memcmp(&a.px[i], &b.px[i], 3) != 0) ++n;
    }
  return n;
}

// ASCII text as the window draws it in the console's white on black: the
// dots of its cells, 16 rows of 8 x len pixels. A command's text shows the
// backslash and ~ with their ASCII glyphs, the menu's the PC-98's yen and
// overline.
std::vector<uint8_t> TextDots(const std::string& text, bool commandText = false) {
  auto m = std::make_unique<Machine>();
  MachineReset(*m);
  m->con.cursorShown = false;
  PutText(m->text, 0, 0, reinterpret_cast<const uint8_t*>(text.data()), int(text.size()), int(text.size()));
  for (size_t i = 0; commandText && i < text.size(); ++i)
    if (text[i] == '\\' || text[i] == '~') m->text.ch[i] = static_cast<uint16_t>(kAsciiGlyphCell | text[i]);
  std::vector<uint8_t> rgb(kScreenRgbBytes), dots;
  if (!ComposeScreen(*m, rgb.data(), true)) return dots;
  for (int y = 0; y < 16; ++y)
    dots.insert(dots.end(), rgb.begin() + y * kScreenW * 3, rgb.begin() + y * kScreenW * 3 + text.size() * 24);
  return dots;
}

// Whether the text stands in some text cell of the shot.
bool HasText(const Rgb& shot, const std::string& text, bool commandText = false) {
  std::vector<uint8_t> dots = TextDots(text, commandText);
  if (!shot.ok || dots.empty()) return false;
  const size_t w = text.size() * 24;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col + int(text.size()) <= 80; ++col) {
      bool same = true;
      for (int y = 0; y < 16 && same; ++y)
        same = std::memcmp(&shot.px[(size_t(row * 16 + y) * kScreenW + col * 8) * 3], &dots[y * w], w) == 0;
      if (same) return true;
    }
  return false;
}

// Whether the text stands in white in some text row of the shot, over any
// background that is not white itself (the parameter screen's panel).
bool HasWhiteText(const Rgb& shot, const std::string& text) {
  std::vector<uint8_t> dots = TextDots(text);
  if (!shot.ok || dots.empty()) return false;
  const size_t w = text.size() * 24;
  auto white = [](const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; };
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col + int(text.size()) <= 80; ++col) {
      bool same = true;
      for (int y = 0; y < 16 && same; ++y)
        for (size_t x = 0; x < w && same; x += 3)
          same = white(&shot.px[(size_t(row * 16 + y) * kScreenW + col * 8) * 3 + x]) == white(&dots[y * w + x]);
      if (same) return true;
    }
  return false;
}

class WindowLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    QK_REQUIRE(HaveTool("Xvfb"), "Xvfb", "xvfb");
    QK_REQUIRE(HaveTool("xdotool"), "xdotool", "xdotool");
    QK_REQUIRE(HaveTool("xwd"), "xwd", "x11-apps");
    dir_ = temp_.path();
    for (const char* d : {"/a", "/snap", "/state/qk", "/home"}) std::filesystem::create_directories(dir_ + d);
    x_ = std::make_unique<Xvfb>();
    ASSERT_TRUE(x_->ok()) << "Xvfb did not start";
  }

  void TearDown() override {
    if (dir_.empty()) return;
    std::string pid = ReadFile(dir_ + "/pid");
    if (!pid.empty() && ReadFile(dir_ + "/code").empty()) kill(static_cast<pid_t>(std::stoi(pid)), SIGTERM);
    Until([&] { return !ReadFile(dir_ + "/code").empty(); }, 5);
    x_.reset();
  }

  // The library: the record puts the pointer over the titles, so the item
  // area shows the titles rather than a preview.
  void Items(const std::vector<std::string>& lines) {
    std::vector<std::string> all{"0101014000A0"};
    all.insert(all.end(), lines.begin(), lines.end());
    std::ofstream(dir_ + "/a/MENU.LB", std::ios::binary) << Library(all);
  }

  std::string Env() const {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("env -i PATH=/usr/bin:/bin LANG=C.UTF-8 LC_MESSAGES=C LANGUAGE=ja ") + (asan ? "ASAN_OPTIONS=" + ShellQuote(asan) + " " : "") +
           "HOME=" + ShellQuote(dir_ + "/home") + " XDG_STATE_HOME=" + ShellQuote(dir_ + "/state") +
           " QKDRIVE_A=" + ShellQuote(dir_ + "/a") + " QKLIB='A:\\MENU.LB' QKTMP='A:\\' QKCLOCK=2026-01-02T03:04:05 " +
           extraEnv_;
  }

  // The menu as the headless display draws it, for the library as it is.
  void HeadlessMenu() {
    std::ofstream(dir_ + "/script") << "snap menu\n";
    std::string cmd = "cd " + ShellQuote(dir_) + " && " + Env() +
                      "QKDISPLAY=headless QKMOUSE=1 QKINPUT=script QKSNAP=snap " + ShellQuote(QK_EXE_PATH) +
                      " </dev/null >/dev/null 2>headless.err";
    RunUnchecked(cmd);  // judged by the snapshot it leaves
    menu_ = ReadScreenPng(dir_ + "/snap/menu.png");
    ASSERT_TRUE(menu_.ok) << ReadFile(dir_ + "/headless.err");
    // The clock runs in real time in the window; the PNG has no pointer.
    skip_ = {{71 * 8, 0, 79 * 8 - 1, 31}};
    std::istringstream state(ReadFile(dir_ + "/snap/menu.state"));
    int px = 0, py = 0;
    for (std::string key; state >> key;) {
      if (key == "pointer" && state >> px >> py) skip_.push_back({px, py, px + 15, py + 15});
      else std::getline(state, key);
    }
  }

  // qk --window in the background, its pid and exit code in files.
  void Start(bool windowStays = true) {
    HeadlessMenu();
    if (HasFailure()) return;
    std::ofstream(dir_ + "/state/qk/window") << kWinX << " " << kWinY << "\n";
    x_->Xdo("mousemove 1590 990");  // the host pointer waits outside the window
    std::string run = "echo $$ >pid; exec " + Env() + "DISPLAY=" + x_->display() + " QKSCALE=1 " +
                      ShellQuote(QK_BATCH_PATH) + " --window";
    std::string cmd = "cd " + ShellQuote(dir_) + " && (sh -c " + ShellQuote(run) + " </dev/null >out 2>err; echo $? >code) &";
    ASSERT_EQ(std::system(("sh -c " + ShellQuote(cmd)).c_str()), 0);
    if (windowStays) {
      ASSERT_TRUE(Until([&] { return x_->Windows("QK").size() == 1; })) << "no window: " << ReadFile(dir_ + "/err");
    }
  }

  bool Until(const std::function<bool()>& done, int seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return done();
  }

  Rgb Shot() const { return x_->Shot(dir_, kWinX, kWinY, kScreenW, kScreenH); }

  // The window shows the menu, pixel for pixel as the headless PNG, and it
  // is still the window that showed it first.
  bool MenuShown() {
    return Until([&] {
      Rgb s = Shot();
      if (!s.ok || Differences(s, menu_, skip_) != 0) return false;
      std::vector<unsigned long> ids = x_->Windows("QK");
      if (window_ == 0 && ids.size() == 1) window_ = ids[0];
      return ids == std::vector<unsigned long>{window_};
    });
  }

  bool Shows(const std::string& text, bool commandText = false) {
    return Until([&] { return HasText(Shot(), text, commandText); });
  }

  // Processes working in the test's folder: the loop's and every command's.
  std::vector<std::string> Processes(const std::string& cmdline = "") {
    std::vector<std::string> found;
    for (const ProcessInfo& p : ProcessesWorkingIn(dir_))
      if (cmdline.empty() || p.cmdline == cmdline) found.push_back(p.cmdline);
    return found;
  }
  bool SleepRunning() { return !Processes(std::string("sleep\0" "30\0", 9)).empty(); }

  int Code() {
    if (!Until([&] { return !ReadFile(dir_ + "/code").empty(); })) return -1;
    return std::stoi(ReadFile(dir_ + "/code"));
  }

  // The first pass of the loop is the hostile client above, in `mode`.
  void Hostile(const std::string& mode) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string script = dir_ + "/pass";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "[ -e " << ShellQuote(dir_ + "/attacked") << " ] && exec " << ShellQuote(QK_EXE_PATH)
                          << " \"$@\"\n"
                          << ": > " << ShellQuote(dir_ + "/attacked") << "\n"
                          << "QK_TEST_HOSTILE=" << mode << " QK_TEST_HOSTILE_LOG=" << ShellQuote(dir_ + "/hostile")
                          << " exec " << ShellQuote(std::string(self, static_cast<size_t>(n))) << " \"$@\"\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    extraEnv_ = "QK_EXE_OVERRIDE=" + ShellQuote(script) + " ";
  }

  TempDir temp_{"qkwinloop"};
  std::string extraEnv_;
  std::string dir_;
  std::unique_ptr<Xvfb> x_;
  Rgb menu_;
  std::vector<Box> skip_;
  unsigned long window_ = 0;
};

// Four passes, one window: every time the menu comes back it is the same
// X window, showing what the headless display shows; ESC ends the loop and
// the window goes with it.
TEST_F(WindowLoop, OneWindowForEveryPass) {
  Items({"/001    数える", "echo pass >> A:\\PASSES.TXT"});
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown()) << ReadFile(dir_ + "/err");
  for (int pass = 1; pass <= 3; ++pass) {
    x_->Xdo("key Return");
    ASSERT_TRUE(Until([&] { return ReadFile(dir_ + "/a/PASSES.TXT").size() == size_t(pass) * 5; }));
    ASSERT_TRUE(MenuShown()) << "pass " << pass << ": " << ReadFile(dir_ + "/err");
  }
  x_->Xdo("key Escape");
  EXPECT_EQ(Code(), 0) << ReadFile(dir_ + "/err");
  EXPECT_TRUE(x_->Windows("QK").empty());
}

// An item's output appears on the window's screen and PAUSE waits there
// for a key typed into the window.
TEST_F(WindowLoop, OutputAndPauseInTheWindow) {
  Items({"/001    一覧", "ls -la", "PAUSE", "echo done > A:\\PAUSED.TXT"});
  std::ofstream(dir_ + "/QKWINDOWMARK") << "x";
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown());
  x_->Xdo("key Return");
  ASSERT_TRUE(Shows("QKWINDOWMARK")) << ReadFile(dir_ + "/err");
  EXPECT_TRUE(Shows("total "));
  ASSERT_TRUE(Shows("Press any key to continue . . ."));
  // The processor sleeps reading its terminal for the key, and the line
  // after PAUSE has not run.
  ASSERT_TRUE(Until([&] {
    for (const ProcessInfo& p : ProcessesWorkingIn(dir_))
      if (p.comm == "qk" && ReadingFrom(p.pid, 0)) return true;
    return false;
  })) << "the processor is not waiting for a key";
  EXPECT_FALSE(std::ifstream(dir_ + "/a/PAUSED.TXT").good()) << "PAUSE did not wait";
  x_->Xdo("key space");
  EXPECT_TRUE(Until([&] { return ReadFile(dir_ + "/a/PAUSED.TXT") == "done\n"; }));
  EXPECT_TRUE(MenuShown());
}

// A full-screen editor runs in the window: it opens on its own screen,
// takes the keys typed there and a click on a cell (it asked for the
// mouse), and writes the file on :wq.
TEST_F(WindowLoop, VimOpensAndQuitsInTheWindow) {
  ASSERT_TRUE(HaveTool("vim")) << "vim is missing (tools/deps.sh installs it)";
  Items({"/001    編集", "vim -u NONE -i NONE -N -c 'set mouse=a' NOTE.TXT"});
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown());
  x_->Xdo("key Return");
  ASSERT_TRUE(Shows("\"NOTE.TXT\"")) << ReadFile(dir_ + "/err");
  x_->Xdo("type ione");
  x_->Xdo("key Return");
  x_->Xdo("type two");
  x_->Xdo("key Escape");
  ASSERT_TRUE(Shows("two"));
  // On the first line's first character, which x then deletes.
  // The click and the keys reach the editor in the order they were made:
  // the window's events are taken in order, the terminal keeps it.
  x_->Xdo("mousemove " + std::to_string(kWinX + 4) + " " + std::to_string(kWinY + 8) + " click 1");
  x_->Xdo("type x:wq");
  x_->Xdo("key Return");
  EXPECT_TRUE(Until([&] { return ReadFile(dir_ + "/NOTE.TXT") == "ne\ntwo\n"; })) << ReadFile(dir_ + "/NOTE.TXT");
  EXPECT_TRUE(MenuShown());
}

// Ctrl+C typed into the window stops the running command and the menu
// comes back.
TEST_F(WindowLoop, CtrlCStopsTheCommand) {
  Items({"/001    長い", "sleep 30"});
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown());
  x_->Xdo("key Return");
  ASSERT_TRUE(Until([&] { return SleepRunning(); })) << "no sleep 30 running";
  x_->Xdo("key ctrl+c");
  EXPECT_TRUE(Until([&] { return !SleepRunning(); }, 5));
  EXPECT_TRUE(MenuShown());
}

// Closing the window while a command runs hangs its terminal up: the
// command and the loop end, and nothing is left running.
TEST_F(WindowLoop, ClosingTheWindowEndsEverything) {
  Items({"/001    長い", "sleep 30"});
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown());
  x_->Xdo("key Return");
  ASSERT_TRUE(Until([&] { return SleepRunning(); })) << "no sleep 30 running";
  ASSERT_TRUE(x_->Close(window_));
  EXPECT_EQ(Code(), 0) << ReadFile(dir_ + "/err");
  EXPECT_TRUE(Until([&] { return Processes().empty(); }, 5)) << Processes().size() << " processes left";
  EXPECT_TRUE(x_->Windows("QK").empty());
}

// Closing it on the menu ends the pass as ESC does (the resume record is
// written), then the loop.
TEST_F(WindowLoop, ClosingOnTheMenuEndsTheLoop) {
  Items({"/001    一", "true", "/002    二", "true"});
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown());
  // The key is queued to the window before the close that follows it, and
  // the pass takes the window's events in order.
  x_->Xdo("key Down");
  ASSERT_TRUE(x_->Close(window_));
  EXPECT_EQ(Code(), 0) << ReadFile(dir_ + "/err");
  EXPECT_TRUE(Until([&] { return Processes().empty(); }, 5));
  EXPECT_EQ(ReadFile(dir_ + "/a/MENU.LB").substr(0, 6), "010201");
}

// A client that hands over its screen and shrinks it to nothing: the
// owner never maps a screen that can shrink (it would fault reading it),
// so the window lives on and shows the next pass.
TEST_F(WindowLoop, AShrinkingScreenIsRefused) {
  Items({"/001    一", "true"});
  Hostile("shrink");
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown()) << ReadFile(dir_ + "/err");
  EXPECT_EQ(ReadFile(dir_ + "/hostile"), "open " + std::to_string(kWireRefused) + "\n");
  x_->Xdo("key Escape");
  EXPECT_EQ(Code(), 0) << ReadFile(dir_ + "/err");
}

// A client that never reads its answers is dropped: the owner never waits
// for it, the next pass draws, and a signal to qk is acted on at once.
TEST_F(WindowLoop, AClientThatDoesNotReadIsDropped) {
  Items({"/001    一", "true"});
  Hostile("unread");
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown()) << ReadFile(dir_ + "/err") << ReadFile(dir_ + "/hostile");
  kill(static_cast<pid_t>(std::stoi(ReadFile(dir_ + "/pid"))), SIGTERM);
  EXPECT_EQ(Code(), 128 + SIGTERM) << ReadFile(dir_ + "/err");
  EXPECT_TRUE(x_->Windows("QK").empty());
}

// Every connection taken and held: the pass that comes next is told so,
// in those words, and the loop ends with that message on qk's stderr.
TEST_F(WindowLoop, HeldConnectionsAreNamedAsSuch) {
  Items({"/001    一", "true"});
  Hostile("held");
  Start(false);  // the loop may end before the window is seen
  if (HasFailure()) return;
  EXPECT_NE(Code(), 0);
  std::string taken;
  for (int i = 0; i < kWirePasses; ++i) {
    if (i > 0) taken += ' ';
    taken += std::to_string(kWireTaken);
  }
  EXPECT_EQ(ReadFile(dir_ + "/hostile"), taken + "\n");
  const std::string err = ReadFile(dir_ + "/err");
  EXPECT_NE(err.find("the loop's window serves 4 menus already and takes no more"), std::string::npos) << err;
  EXPECT_EQ(err.find("is closing"), std::string::npos) << err;
}

// The commands of an item never get the window's socket: a command sees
// the window's terminal, and a menu it starts draws there.
TEST_F(WindowLoop, CommandsDoNotGetTheWindowsSocket) {
  Items({"/001    環境", "sh -c 'echo \"fd=${QK_WINDOW_FD-none} display=$QKDISPLAY\"; ls -l /proc/$$/fd' > A:\\SEEN.TXT"});
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown());
  x_->Xdo("key Return");
  ASSERT_TRUE(Until([&] { return ReadFile(dir_ + "/a/SEEN.TXT").find('\n') != std::string::npos; }));
  ASSERT_TRUE(MenuShown());
  const std::string seen = ReadFile(dir_ + "/a/SEEN.TXT");
  EXPECT_EQ(seen.substr(0, seen.find('\n')), "fd=none display=tty");
  EXPECT_EQ(seen.find("socket:"), std::string::npos) << seen;
  x_->Xdo("key Escape");
  EXPECT_EQ(Code(), 0);
}

// Closing the window or ending qk ends every process of every command the
// loop started, whether it ignores SIGHUP or not, in the foreground or in
// a process group of its own: killed once the grace has passed.
TEST_F(WindowLoop, ClosingEndsCommandsThatIgnoreTheHangUp) {
  struct Case {
    const char* name;
    const char* command;
    bool signal;  // SIGTERM to qk rather than the close button
  };
  const Case cases[] = {
      {"foreground", "trap '' HUP; sleep 30", false},
      {"own group", "sh -m -c \"(trap '' HUP; sleep 30) & wait\"", false},
      {"signal to qk", "trap '' HUP; sleep 30", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ + "/code");
    window_ = 0;
    Items({"/001    長い", c.command});
    Start();
    if (HasFailure()) return;
    ASSERT_TRUE(MenuShown());
    x_->Xdo("key Return");
    ASSERT_TRUE(Until([&] { return SleepRunning(); })) << "no sleep 30 running";
    if (c.signal) kill(static_cast<pid_t>(std::stoi(ReadFile(dir_ + "/pid"))), SIGTERM);
    else ASSERT_TRUE(x_->Close(window_));
    EXPECT_EQ(Code(), c.signal ? 128 + SIGTERM : 0) << ReadFile(dir_ + "/err");
    EXPECT_TRUE(Until([&] { return Processes().empty(); }, 10)) << Processes().size() << " processes left";
  }
}

// A loop that ends on an error closes its window; the line that says why
// stays on qk's own stderr.
TEST_F(WindowLoop, AnErrorEndKeepsItsMessage) {
  Start();  // no library: the pass shows its message and waits for a key
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown()) << "the message screen, as the headless display shows it";
  x_->Xdo("key space");
  EXPECT_EQ(Code(), 1);
  EXPECT_NE(ReadFile(dir_ + "/err").find("qk_exe: "), std::string::npos) << ReadFile(dir_ + "/err");
  EXPECT_TRUE(x_->Windows("QK").empty());
}

// Keys without an item (letters, XFER without an editor item) and Home
// leave the menu as it was and end nothing: the next RETURN runs the item
// and the library keeps its labels.
TEST_F(WindowLoop, StrayKeysChangeNothing) {
  Items({"/lst    一覧", "echo ran >> A:\\RAN.TXT", "/dfh    空き", "df"});
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown());
  x_->Xdo("key q j Insert F11 semicolon Home");
  EXPECT_TRUE(MenuShown());
  x_->Xdo("key Return");
  ASSERT_TRUE(Until([&] { return ReadFile(dir_ + "/a/RAN.TXT") == "ran\n"; })) << ReadFile(dir_ + "/err");
  ASSERT_TRUE(MenuShown());
  x_->Xdo("key Escape");
  EXPECT_EQ(Code(), 0) << ReadFile(dir_ + "/err");
  const std::string library = ReadFile(dir_ + "/a/MENU.LB");
  EXPECT_NE(library.find("/lst    "), std::string::npos);
  EXPECT_NE(library.find("/dfh    "), std::string::npos);
}

// A key without an item rings the window's bell once (the loop's record
// of what its window did says so) and changes nothing: the menu as it was,
// no command run, the library as it was.
TEST_F(WindowLoop, AKeyWithoutAnItemRingsTheBellOnce) {
  Items({"/001    一覧", "echo ran >> A:\\RAN.TXT"});
  const std::string library = ReadFile(dir_ + "/a/MENU.LB");
  extraEnv_ = "QK_WINDOW_TRACE=" + ShellQuote(dir_ + "/trace") + " ";
  auto bells = [&] {
    std::istringstream trace(ReadFile(dir_ + "/trace"));
    int n = 0;
    for (std::string line; std::getline(trace, line);) n += line.rfind("bell ", 0) == 0 ? 1 : 0;
    return n;
  };
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown());
  EXPECT_EQ(bells(), 0);
  x_->Xdo("key q");
  ASSERT_TRUE(Until([&] { return bells() > 0; })) << ReadFile(dir_ + "/err");
  EXPECT_TRUE(MenuShown());
  x_->Xdo("key Escape");
  EXPECT_EQ(Code(), 0) << ReadFile(dir_ + "/err");
  EXPECT_EQ(bells(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/a/RAN.TXT"));
  EXPECT_EQ(ReadFile(dir_ + "/a/MENU.LB"), library);
}

// Keys typed together reach the menu one at a time: five Downs move five
// rows and the RETURN after three Ups runs the item three rows up.
TEST_F(WindowLoop, KeysTypedTogetherAllAct) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 8; ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "/%02d     項目", i);
    lines.push_back(label);
    lines.push_back("echo " + std::to_string(i) + " > A:\\RAN.TXT");
  }
  Items(lines);
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown());
  x_->Xdo("key --delay 0 Down Down Down Down Down Up Up Up Return");
  ASSERT_TRUE(Until([&] { return !ReadFile(dir_ + "/a/RAN.TXT").empty(); })) << ReadFile(dir_ + "/err");
  EXPECT_EQ(ReadFile(dir_ + "/a/RAN.TXT"), "3\n");
  x_->Xdo("key Escape");
  EXPECT_EQ(Code(), 0) << ReadFile(dir_ + "/err");
}

// At the parameter prompt ESC empties the line, ESC on an empty line goes
// back to the menu, and Delete types nothing.
TEST_F(WindowLoop, TheParameterPromptCanBeLeft) {
  Items({"/001    引数", "echo x%1x > A:\\ARG.TXT"});
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown());
  x_->Xdo("key Return");
  ASSERT_TRUE(Until([&] { return HasWhiteText(Shot(), "(%1)="); })) << ReadFile(dir_ + "/err");
  x_->Xdo("type abc");
  ASSERT_TRUE(Until([&] { return HasWhiteText(Shot(), ")=abc"); }));
  x_->Xdo("key Escape");
  ASSERT_TRUE(Until([&] { Rgb shot = Shot();
    return !HasWhiteText(shot, ")=abc") && HasWhiteText(shot, "(%1)="); }));
  x_->Xdo("key Escape");
  ASSERT_TRUE(MenuShown());
  x_->Xdo("key Return");
  ASSERT_TRUE(Until([&] { return HasWhiteText(Shot(), "(%1)="); }));
  x_->Xdo("key a Delete b Return");
  ASSERT_TRUE(Until([&] { return !ReadFile(dir_ + "/a/ARG.TXT").empty(); })) << ReadFile(dir_ + "/err");
  EXPECT_EQ(ReadFile(dir_ + "/a/ARG.TXT"), "xabx\n");
  EXPECT_TRUE(MenuShown());
}

// Commands' output shows 5Ch and 7Eh as a backslash and a tilde, while the
// menu keeps the PC-98's yen sign in its library path (MenuShown compares
// with the headless screen, byte for byte as the PC-98 draws it).
TEST_F(WindowLoop, CommandsShowBackslashAndTilde) {
  Items({"/001    記号", "printf '%%s\\n' 'AB\\CD~EF'", "PAUSE"});
  Start();
  if (HasFailure()) return;
  ASSERT_TRUE(MenuShown());
  x_->Xdo("key Return");
  ASSERT_TRUE(Shows("AB\\CD~EF", true)) << ReadFile(dir_ + "/err");
  EXPECT_FALSE(HasText(Shot(), "AB\\CD~EF"));
  x_->Xdo("key space");
  EXPECT_TRUE(MenuShown());
}

}  // namespace
}  // namespace qk::test
#endif

// The terminal host in a pseudo-terminal of its own: the test plays the
// terminal (answers the queries, types keys) and reads every byte sent.
#include "platform/tty/tty_backend.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/machine.h"
#include "platform/sjis.h"

namespace qk {
namespace {

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The program's side: draws a line, waits for two keys, reports them and
// the SHIFT state into `report`, leaves a console line and closes.
[[noreturn]] void Child(const std::string& report) {
  setenv("TERM", "xterm-256color", 1);
  unsetenv("COLORTERM");
  unsetenv("QKKEYBOARD");
  termios before{}, after{};
  tcgetattr(0, &before);
  auto* m = new Machine();
  MachineReset(*m);
  if (TtyBackendOpen(*m) != 0) _exit(10);
  constexpr auto hello = Sjis(u8"HELLO 日本");
  PutText(m->text, 0, 0, hello.data(), static_cast<int>(hello.size()), static_cast<int>(hello.size()));
  std::string got;
  auto start = std::chrono::steady_clock::now();
  // Keys are handed over one at a time, each once the one before is taken.
  char buf[64];
  for (int idle = 1, taken = 0; taken < 2; ++idle) {
    m->host.poll(m->host.ctx, *m, idle < 2 ? idle : 2);
    if (m->kb.count > 0) {
      std::snprintf(buf, sizeof buf, "%02X ", m->kb.buffer[m->kb.head].scan);
      got += buf;
      m->kb.head = (m->kb.head + 1) % kTypeAhead;
      --m->kb.count;
      ++taken;
      idle = 0;
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) break;
  }
  got += m->kb.shift ? "shift" : "noshift";
  std::ofstream(report) << got;
  ClearText(m->text, 0x20, kAttrWhite);
  constexpr auto bye = Sjis(u8"BYE");
  PutText(m->text, 0, 1, bye.data(), 3, 3);
  m->con.row = 2;
  m->con.col = 0;
  TtyBackendClose(*m);
  tcgetattr(0, &after);
  _exit(SameModes(before, after) ? 0 : 20);
}

struct Session {
  int code = -1;
  std::string output, report;
};

// Runs the child in a pty; `answers` is what the terminal says to the
// queries (before its device attributes), `keys` what is typed once the
// first frame is there.
Session RunInPty(const std::string& answers, const std::string& keys) {
  Session s;
  std::string report = ::testing::TempDir() + "qk_tty_report" + std::to_string(getpid());
  std::remove(report.c_str());
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return s;
  if (pid == 0) Child(report);
  size_t daSeen = 0;
  bool typed = false;
  int status = 0;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    pollfd pf{master, POLLIN, 0};
    if (poll(&pf, 1, 20) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) s.output.append(buf, static_cast<size_t>(n));
    }
    for (size_t at; (at = s.output.find("\x1b[c", daSeen)) != std::string::npos; daSeen = at + 3) {
      std::string reply = (daSeen == 0 ? answers : std::string()) + "\x1b[?62;22c";
      if (write(master, reply.data(), reply.size()) < 0) break;
    }
    if (!typed && s.output.find("HELLO") != std::string::npos) {
      typed = true;
      if (write(master, keys.data(), keys.size()) < 0) break;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
  }
  for (;;) {  // what is left in the pty
    pollfd pf{master, POLLIN, 0};
    if (poll(&pf, 1, 50) <= 0) break;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    s.output.append(buf, static_cast<size_t>(n));
  }
  close(master);
  s.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream f(report);
  std::getline(f, s.report);
  std::remove(report.c_str());
  return s;
}

TEST(TtyBackend, DrawsReadsKeysAndGivesTheTerminalBackAsItWas) {
  Session s = RunInPty("", "\x1b[Ax");
  EXPECT_EQ(s.code, 0) << "terminal modes differ after the close";
  EXPECT_EQ(s.report, "3A 2A noshift");
  size_t enter = s.output.find("\x1b[?1049h"), leave = s.output.find("\x1b[?1049l");
  ASSERT_NE(enter, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  std::string shown = s.output.substr(enter, leave - enter);
  EXPECT_NE(shown.find("HELLO \xe6\x97\xa5\xe6\x9c\xac"), std::string::npos);
  EXPECT_NE(shown.find("\x1b[?1003h\x1b[?1006h"), std::string::npos);
  EXPECT_EQ(shown.find("\x1b[>"), std::string::npos) << "no kitty flags without the kitty answer";
  // The first frame follows the modes at once; the queries, whose answers
  // it does not need, come after it.
  EXPECT_EQ(s.output.find("\x1b[?1006h\x1b[0m\x1b[?25l\x1b[H\x1b[2J"), s.output.find("\x1b[?1006h"));
  EXPECT_GT(s.output.find("\x1b[?u\x1b[16t"), s.output.find("HELLO"));
  std::string after = s.output.substr(leave);
  // Mouse off before the screen is left; then a cleared screen with the
  // console's last text and the cursor shown, and no drawing after that.
  EXPECT_NE(s.output.substr(0, leave).rfind("\x1b[?1003l"), std::string::npos);
  EXPECT_EQ(after.find("HELLO"), std::string::npos);
  EXPECT_NE(after.find("\x1b[H\x1b[2J\r\nBYE\x1b[3;1H"), std::string::npos) << after;
  EXPECT_NE(s.output.rfind("\x1b[?25h"), std::string::npos);
}

// ü and € have no Shift-JIS code: each rings the terminal's bell, and the
// keys after them still arrive.
TEST(TtyBackend, ACharacterNothingCanTakeRingsTheBell) {
  Session s = RunInPty("", "\xc3\xbc\xe2\x82\xac" "xx");
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(s.report, "2A 2A noshift");
  size_t first = s.output.find('\a', s.output.find("HELLO"));
  ASSERT_NE(first, std::string::npos) << "no bell";
  EXPECT_NE(s.output.find('\a', first + 1), std::string::npos) << "one bell for two characters";
}

TEST(TtyBackend, KittyTerminalGetsItsFlagsAndReportsShift) {
  // Answers: kitty flags, cell size and the pixel-mouse mode.
  Session s = RunInPty("\x1b[?0u\x1b[6;16;8t\x1b[?1016;2$y", "\x1b[57441;2u\x1b[49:33;2u\x1b[57400;2u");
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(s.report, "01 4A shift");
  size_t push = s.output.find("\x1b[>15u"), pop = s.output.find("\x1b[<u");
  ASSERT_NE(push, std::string::npos);
  ASSERT_NE(pop, std::string::npos);
  EXPECT_LT(push, pop);
  EXPECT_LT(pop, s.output.find("\x1b[?1049l")) << "popped on the screen it was pushed on";
  EXPECT_NE(s.output.find("\x1b[?1016h"), std::string::npos);
}

}  // namespace
}  // namespace qk

namespace qk {
namespace {

TEST(TtyBackend, WithoutATerminalItSaysSoAndEndsWithCode2) {
  std::string err = ::testing::TempDir() + "qk_tty_noterm" + std::to_string(getpid());
  std::string cmd = "setsid env QKDISPLAY=tty '" QK_EXE_PATH "' </dev/null >/dev/null 2>'" + err + "'";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream f(err);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(err.c_str());
  EXPECT_EQ(text, "qk: QKDISPLAY=tty needs a terminal\n");
}

}  // namespace
}  // namespace qk

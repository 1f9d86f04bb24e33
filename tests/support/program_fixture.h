// Shared helpers of the library tests: a fresh program, library bytes, and
// running part of a pass to its end.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/pass.h"
#include "library/loader.h"
#include "platform/sjis.h"
#include "platform/text_plane.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"

namespace qk::test {

// The program fixture: a program object over drive A on a fresh folder.
// The fixtures of the subsystems set it up each the way their tests need.
class ProgramTest : public ::testing::Test {
 public:
  // A file on drive A by its host path.
  std::string Host(const std::string& rel) const { return root + "/" + rel; }

  TempDir temp_{"qk"};
  std::string root = temp_.path();
  std::unique_ptr<Program> p;
};

// Thrown by the test host when a pass keeps waiting for keys (an end that
// cannot finish), so that no test hangs.
struct Stuck {};

// What the test host saw: the screen at the first key wait, the error
// exit's message then.
struct Watch {
  int waits = 0;
  std::string message;
};

inline Watch& TheWatch() {
  static Watch w;  // the tests run one at a time
  return w;
}

// The text plane as Shift-JIS, one line per row.
inline std::string ScreenText(const Machine& m) { return ScreenText(m.text); }

// A host that answers every key wait with RETURN, keeps the screen of the
// first wait, and gives up after a few.
inline void InstallHost(Program& p) {
  TheWatch() = Watch{};
  p.m.host.ctx = &TheWatch();
  p.m.host.poll = [](void* ctx, Machine& m, int) {
    auto* w = static_cast<Watch*>(ctx);
    if (w->waits++ == 0) w->message = ScreenText(m);
    if (w->waits > 5) throw Stuck{};
    KbPush(m, KeyEvent{0x1C, 0x0D});
  };
}

inline std::unique_ptr<Program> NewProgram() {
  auto p = std::make_unique<Program>();
  ProgramReset(*p);
  InstallHost(*p);
  return p;
}

struct InProcessEnd {
  int code;             // exit code; -1 when stuck in key waits, -2 when it did not end
  std::string message;  // the screen at the first key wait
  std::string screen;   // the screen afterwards
  bool Shows(const std::string& text) const { return message.find(text) != std::string::npos; }
};

inline InProcessEnd RunToEnd(Program& p, const std::function<void()>& f) {
  InProcessEnd r{-2, {}, {}};
  try {
    f();
  } catch (const PassEnd& e) {
    r.code = e.exitCode;
  } catch (const Stuck&) {
    r.code = -1;
  }
  r.message = TheWatch().message;
  r.screen = ScreenText(p.m);
  return r;
}

template <size_t N>
std::string Text(const SjisText<N>& t) { return std::string(reinterpret_cast<const char*>(t.bytes), t.len); }

// Lines joined with CR LF, each line ended, then the end mark.
inline std::string LibText(std::initializer_list<std::string> lines, bool endMark = true) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  if (endMark) s += '\x1A';
  return s;
}

inline void Load(Program& p, const std::string& bytes) {
  LoadLibraryBytes(p, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  IndexLibrary(p);
}

inline int ItemCount(const Program& p) {
  int n = 0;
  while (n < kItems && p.lib.items[n].line != 0) ++n;
  return n;
}

}  // namespace qk::test

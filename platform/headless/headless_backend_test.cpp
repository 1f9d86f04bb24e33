#include "platform/headless/headless_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/snapshot.h"
#include "platform/machine.h"
#include "tests/support/temp_dir.h"

namespace qk {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = std::make_unique<Machine>();
    MachineReset(*m_);
    h_ = std::make_unique<HeadlessHost>();
    dir_ = temp_.path();
  }
  void TearDown() override {
    HeadlessClose(*h_, *m_);
  }
  std::string Script(const std::string& text) {
    std::string path = dir_ + "/script";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  int Open(const std::string& text, const char* snap = nullptr, bool mouse = false) {
    return HeadlessOpen(*h_, *m_, Script(text).c_str(), snap, mouse);
  }

  // A program's menu loop: looks at SHIFT and the keys each turn and
  // records what it saw, until the pass ends. Returns the exit code.
  int MenuLoop(std::vector<std::string>* seen, bool flushAfterKey = false) {
    Machine& m = *m_;
    char line[64];
    int turn = 0;
    try {
      for (bool shift = false;; ++turn) {
        bool s = KbShiftState(m) != 0;
        if (s != shift) seen->push_back(s ? "shift" : "unshift");
        shift = s;
        if (KbKeyWaiting(m)) {
          KeyEvent k = m.kb.buffer[m.kb.head];
          KbReadKey(m);
          std::snprintf(line, sizeof line, "%02X/%02X@%d", k.scan, k.ch, turn);
          seen->push_back(line);
          if (k.scan == 0x1C) throw PassEnd{0};  // RETURN ends the pass
          if (flushAfterKey) DosFlushKeys(m);
        }
      }
    } catch (const PassEnd& e) {
      return e.exitCode;
    }
  }

  std::unique_ptr<Machine> m_;
  std::unique_ptr<HeadlessHost> h_;
  qk::test::TempDir temp_{"qkheadless"};
  std::string dir_;
};

TEST_F(HeadlessTest, EventsMeetAnIdleProgram) {
  ASSERT_EQ(Open("key A\n# next\nkey B\nshift down\nkey F1\nkey ;\nshift up\nkey F10\n"), 0);
  std::vector<std::string> seen;
  ::testing::internal::CaptureStderr();
  int code = MenuLoop(&seen);
  std::string err = ::testing::internal::GetCapturedStderr();
  // Each turn polls twice (SHIFT, then the keys); an event comes when a
  // poll of one kind finds nothing new for the second time, that is after a
  // whole turn in which nothing happened. A key read on one turn lets the
  // next event come on the turn after the next; a SHIFT change is seen on
  // the turn after it came, which counts as new.
  std::vector<std::string> want = {"1D/61@1", "2D/62@3", "shift",  "82/00@6",
                                   "26/2B@8", "unshift", "6B/00@11"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(err, "input script ended\n");
}

TEST_F(HeadlessTest, RepeatedKeyIsOnePressAtATime) {
  ASSERT_EQ(Open("key DOWN 3\nkey 3Dh\n"), 0);
  std::vector<std::string> seen;
  ::testing::internal::CaptureStderr();
  // The program flushes the type-ahead after every key, as the
  // customisation screen does: no press may be lost to it.
  EXPECT_EQ(MenuLoop(&seen, true), 2);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(seen, (std::vector<std::string>{"3D/00@1", "3D/00@3", "3D/00@5", "3D/00@7"}));
}

TEST_F(HeadlessTest, EmptyScriptEndsAtTheFirstIdle) {
  ASSERT_EQ(HeadlessOpen(*h_, *m_, nullptr, nullptr, false), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(KbKeyWaiting(*m_));
  try {
    KbKeyWaiting(*m_);
    ADD_FAILURE() << "the pass goes on";
  } catch (const PassEnd& e) {
    EXPECT_EQ(e.exitCode, 2);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "input script ended\n");
}

struct Ticker {
  Machine* m;
  int ticks = 0;
};

void Tick(void* ctx) {
  auto* t = static_cast<Ticker*>(ctx);
  ++t->ticks;
  ArmIntervalTimer(*t->m, 100, Tick, t);
}

TEST_F(HeadlessTest, WaitPassesModelTimeAndTicks) {
  ASSERT_EQ(Open("wait 30\nkey ESC\n"), 0);
  Ticker t{m_.get()};
  ArmIntervalTimer(*m_, 100, Tick, &t);
  int ticksWhenKeyCame = -1, turnsAfter30 = 0;
  ::testing::internal::CaptureStderr();
  try {
    for (;;) {
      if (t.ticks >= 30 && ticksWhenKeyCame < 0) ++turnsAfter30;
      if (KbKeyWaiting(*m_)) {
        ticksWhenKeyCame = t.ticks;
        KbReadKey(*m_);
      }
    }
  } catch (const PassEnd&) {
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ticksWhenKeyCame, 30);
  EXPECT_GE(turnsAfter30, 1) << "the program sees the ticks before the next event";
  EXPECT_EQ(m_->timer.nowMs, 30000);
}

TEST_F(HeadlessTest, TypedJapaneseReachesLineInput) {
  ASSERT_EQ(Open(reinterpret_cast<const char*>(u8"type 日本語 ｶﾅ\\x\nkey RETURN\n")), 0);
  uint8_t buf[128];
  int n = DosReadLine(*m_, buf, sizeof buf);
  const uint8_t want[] = {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, ' ', 0xB6, 0xC5, 0x5C, 'x'};
  ASSERT_EQ(n, static_cast<int>(sizeof want));
  EXPECT_EQ(std::memcmp(buf, want, sizeof want), 0);
}

TEST_F(HeadlessTest, MouseEventsAndTheDriver) {
  ASSERT_EQ(Open("key A\n"), 0);
  EXPECT_FALSE(m_->mouse.present);
  HeadlessClose(*h_, *m_);
  ASSERT_EQ(Open("key A\n", nullptr, true), 0);  // QKMOUSE=1
  EXPECT_TRUE(m_->mouse.present);
  HeadlessClose(*h_, *m_);
  m_->mouse.present = false;
  ASSERT_EQ(Open("mouse 100 50 1\nmouse 600 390\n"), 0);
  int buttons = 0;
  ASSERT_TRUE(MouseReset(*m_, &buttons));
  EXPECT_EQ(buttons, 2);
  MouseSetXRange(*m_, 0, 632);
  std::vector<std::string> seen;
  int last[3] = {-1, -1, -1};
  ::testing::internal::CaptureStderr();
  try {
    for (;;) {
      int x, y, b;
      MouseRead(*m_, &x, &y, &b);
      if (x != last[0] || y != last[1] || b != last[2]) seen.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(b));
      last[0] = x, last[1] = y, last[2] = b;
    }
  } catch (const PassEnd&) {
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(seen, (std::vector<std::string>{"320,200,0", "100,50,1", "600,390,0"}));
}

// A pass that ends on an event leaves the following lines to the next pass
// on the same descriptor.
TEST_F(HeadlessTest, NextPassGoesOnAfterTheLastEventUsed) {
  std::string path = Script("key A\nkey RETURN\n\nkey B\nkey RETURN\n");
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string q = std::to_string(fd);
  std::vector<std::string> seen;
  ASSERT_EQ(HeadlessOpen(*h_, *m_, q.c_str(), nullptr, false), 0);
  EXPECT_EQ(MenuLoop(&seen), 0);
  HeadlessClose(*h_, *m_);
  MachineReset(*m_);
  ASSERT_EQ(HeadlessOpen(*h_, *m_, q.c_str(), nullptr, false), 0);
  EXPECT_EQ(MenuLoop(&seen), 0);
  HeadlessClose(*h_, *m_);
  MachineReset(*m_);
  ASSERT_EQ(HeadlessOpen(*h_, *m_, q.c_str(), nullptr, false), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MenuLoop(&seen), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "input script ended\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"1D/61@1", "1C/0D@3", "2D/62@1", "1C/0D@3"}));
  close(fd);
}

TEST_F(HeadlessTest, SnapshotOfAKnownScreen) {
  Machine& m = *m_;
  ClearText(m.text, 0x20, kAttrWhite);
  // Row 0: ASCII with a backslash, a two-byte pair, half-width katakana;
  // row 1: a code 0 cell and a right half standing alone.
  const uint8_t row0[] = {'A', '\\', 0x93, 0xFA, 0xB1, 0xDF, '~'};
  PutText(m.text, 0, 0, row0, sizeof row0, sizeof row0);
  PutCell(m.text, 3, 1, 0);
  uint16_t left = JisLeftHalf(0x96, 0x7B);
  PutCell(m.text, 5, 1, JisRightHalf(left));
  PutCell(m.text, 79, 2, left);  // a left half at the row's end has no right half
  PutAttr(m.text, 0, 0, 0x45);
  ASSERT_EQ(Open("snap first\n", dir_.c_str()), 0);
  ::testing::internal::CaptureStderr();
  try {
    for (;;) KbKeyWaiting(m);
  } catch (const PassEnd&) {
  }
  ::testing::internal::GetCapturedStderr();
  std::string blank80(80, ' ');
  std::string want = reinterpret_cast<const char*>(u8"A\\日ｱﾟ~") + std::string(73, ' ') + "\n" +
                     blank80 + "\n" + blank80 + "\n";
  for (int r = 3; r < 25; ++r) want += blank80 + "\n";
  EXPECT_EQ(Slurp(dir_ + "/first.txt"), want);
  std::string attr = Slurp(dir_ + "/first.attr");
  EXPECT_EQ(attr.substr(0, 6), "45E1E1");
  EXPECT_EQ(attr.size(), 25u * 161u);
  EXPECT_EQ(Slurp(dir_ + "/first.state").substr(0, 12), "cursor 0 0\nc");
  EXPECT_EQ(Slurp(dir_ + "/first.pgm").size(), 14u + 640u * 400u);
}

// The program takes a click, waits for the release, and shows the result
// only at the top of its next round, after two more polls: the snapshot
// after the release must still show it.
TEST_F(HeadlessTest, SnapshotWaitsForTheRoundToFinish) {
  Machine& m = *m_;
  ASSERT_EQ(Open("mouse 10 10 1\nmouse 10 10 0\nsnap s\n", dir_.c_str()), 0);
  int clicks = 0, x, y, b;
  ::testing::internal::CaptureStderr();
  try {
    for (;;) {
      PutCell(m.text, 0, 0, static_cast<uint16_t>('0' + clicks));
      MouseRead(m, &x, &y, &b);
      if (b != 0) {
        ++clicks;
        do MouseRead(m, &x, &y, &b);
        while (b != 0);
      }
      KbShiftState(m);
      KbKeyWaiting(m);
    }
  } catch (const PassEnd&) {
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Slurp(dir_ + "/s.txt").substr(0, 1), "1");
}

TEST_F(HeadlessTest, SnapshotFolderMustBeWritable) {
  std::string missing = dir_ + "/missing";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Open("key A\nsnap x\n", missing.c_str()), 2);
  EXPECT_EQ(Open("key A\nsnap x\n", nullptr), 2);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("QKSNAP"), std::string::npos) << err;
  // Without snap lines no folder is needed.
  EXPECT_EQ(Open("key A\n", missing.c_str()), 0);
  HeadlessClose(*h_, *m_);
  // A folder that goes away during the run ends the pass when a snapshot
  // cannot be written.
  std::string gone = dir_ + "/gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(Open("snap x\n", gone.c_str()), 0);
  rmdir(gone.c_str());
  std::ofstream(gone) << "a file now";
  ::testing::internal::CaptureStderr();
  int code = -1;
  try {
    for (;;) KbKeyWaiting(*m_);
  } catch (const PassEnd& e) {
    code = e.exitCode;
  }
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_NE(err.find("is not a folder"), std::string::npos) << err;
  EXPECT_EQ(err.find("input script ended"), std::string::npos) << err;
}

}  // namespace
}  // namespace qk

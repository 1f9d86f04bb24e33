#include "platform/machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace qk {
namespace {

// A host that records every poll and, like the headless host, applies its
// next scripted action only once the program has polled idle twice.
struct FakeHost {
  std::vector<int> seen;  // idlePolls of each poll
  std::deque<void (*)(Machine&)> script;
  std::deque<KeyEvent> keys;  // typed one per idle, for line input
  int presents = 0;

  static void Poll(void* ctx, Machine& m, int idle) {
    auto* h = static_cast<FakeHost*>(ctx);
    h->seen.push_back(idle);
    if (idle < 2) return;
    if (!h->keys.empty()) {
      KbPush(m, h->keys.front());
      h->keys.pop_front();
      m.idlePolls = 0;
    } else if (!h->script.empty()) {
      h->script.front()(m);
      h->script.pop_front();
      m.idlePolls = 0;
    } else {
      throw PassEnd{2};  // the script is used up
    }
  }
  static void Present(void* ctx, Machine&) { ++static_cast<FakeHost*>(ctx)->presents; }
};

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = std::make_unique<Machine>();
    MachineReset(*m_);
    m_->host = {&host_, &FakeHost::Poll, &FakeHost::Present};
  }
  void Write(const std::string& s) {
    DosPutString(*m_, reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()));
  }
  void Type(const std::string& s) {
    for (unsigned char c : s) host_.keys.push_back({0x20, c});
  }
  std::string Row(int row) const {
    std::string s;
    for (int c = 0; c < kCols; ++c) s += static_cast<char>(m_->text.ch[CellIndex(c, row)]);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  FakeHost host_;
  std::unique_ptr<Machine> m_;
};

TEST_F(MachineTest, IdlePollsCountUntilSomethingNewArrives) {
  host_.script.push_back([](Machine& m) { KbPush(m, {0x1C, '\r'}); });
  EXPECT_FALSE(KbKeyWaiting(*m_));
  // The second idle poll applies the event and answers from the state it leaves.
  EXPECT_TRUE(KbKeyWaiting(*m_));
  EXPECT_TRUE(KbKeyWaiting(*m_));  // a waiting key is something new
  EXPECT_EQ(KbReadKey(*m_), 0x1C);
  EXPECT_EQ(host_.seen, (std::vector<int>{1, 2, 0, 0}));
  // Reading the pointer for the resume record and flushing are no polls.
  int x, y, b;
  MouseReadQuiet(*m_, &x, &y, &b);
  DosFlushKeys(*m_);
  EXPECT_EQ(host_.seen.size(), 4u);
}

TEST_F(MachineTest, ShiftAndPointerPollsSeeChangesOnce) {
  host_.script.push_back([](Machine& m) { KbSetShift(m, true); });
  host_.script.push_back([](Machine& m) { MouseHostMove(m, 100, 50, 1); });
  EXPECT_EQ(KbShiftState(*m_), 0);
  EXPECT_EQ(KbShiftState(*m_), 1);  // applied on the second idle poll, answered at once
  EXPECT_EQ(KbShiftState(*m_), 1);  // the same as that reading: idle again
  EXPECT_EQ(KbShiftState(*m_), 1);  // second idle poll: the host moves the pointer
  int x = 0, y = 0, b = 0;
  MouseRead(*m_, &x, &y, &b);  // the pointer differs from its last reading: new
  EXPECT_EQ(x, 100);
  EXPECT_EQ(b, 1);
  MouseRead(*m_, &x, &y, &b);
  EXPECT_EQ(host_.seen, (std::vector<int>{1, 2, 1, 2, 0, 1}));
  // A SHIFT poll is idle however the pointer moved, and the other way round.
  m_->idlePolls = 0;
  MouseHostMove(*m_, 5, 5, 0);
  KbShiftState(*m_);
  EXPECT_EQ(m_->idlePolls, 1);
}

TEST_F(MachineTest, KeyboardBufferKeepsOrderAndDropsWhenFull) {
  for (int i = 0; i < kTypeAhead + 5; ++i) KbPush(*m_, {static_cast<KeyCode>(i), 0});
  EXPECT_EQ(m_->kb.count, kTypeAhead);
  EXPECT_EQ(KbReadKey(*m_), 0);
  EXPECT_EQ(KbReadKey(*m_), 1);
  KbPush(*m_, {0x77, 0});
  DosFlushKeys(*m_);
  EXPECT_EQ(m_->kb.count, 0);
  // Without a host no key can ever come: once idle, the pass ends as a spent
  // script ends it, instead of hanging.
  m_->host = {};
  m_->idlePolls = 0;
  EXPECT_FALSE(KbKeyWaiting(*m_));
  try {
    KbReadKey(*m_);
    ADD_FAILURE() << "a read without a host returned";
  } catch (const PassEnd& end) {
    EXPECT_EQ(end.exitCode, 2);
  }
}

TEST_F(MachineTest, ReadKeyNoEchoWaitsAndShowsNothing) {
  host_.keys.push_back({0x62, 0});
  host_.keys.push_back({0x1E, 'a'});
  EXPECT_EQ(DosReadKeyNoEcho(*m_), 0);  // a key without a character code still counts
  EXPECT_EQ(DosReadKeyNoEcho(*m_), 'a');
  EXPECT_EQ(Row(0), "");
}

TEST_F(MachineTest, LineInputEchoesEditsAndEndsAtReturn) {
  uint8_t buf[130];
  Write("? ");
  Type("ab\x08x\x82\xA0z\x08\x08q\r");
  int n = DosReadLine(*m_, buf, sizeof buf);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(0, std::memcmp(buf, "axq\r", 4));
  EXPECT_EQ(Row(0), "? axq");
  EXPECT_EQ(m_->con.col, 0);  // the CR is echoed, no line feed
  // Keys without a character code are ignored.
  host_.keys.push_back({0x3A, 0});
  Type("k\r");
  EXPECT_EQ(DosReadLine(*m_, buf, sizeof buf), 1);
  EXPECT_EQ(buf[0], 'k');
}

// ESC empties the line (and it is shown empty), ESC on an empty line and
// Ctrl+C leave it as an empty RETURN; DEL is no character of the line.
TEST_F(MachineTest, LineInputEscapeClearsOrLeavesAndDelIsNoCharacter) {
  struct Case { const char* what; std::string typed; int n; const char* line; const char* row; } cases[] = {
      {"ESC then more", "ab\x82\xA0\x1b" "cd\r", 2, "cd", "? cd"},
      {"ESC on an empty line", "\x1b", 0, "", "?"},
      {"ESC twice", "ab\x1b\x1b", 0, "", "?"},
      {"Ctrl+C with text", "ab\x03", 0, "", "?"},
      {"DEL", "a\x7f" "b\r", 2, "ab", "? ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t buf[130];
    Write("\x1b[2J? ");
    Type(c.typed);
    ASSERT_EQ(DosReadLine(*m_, buf, sizeof buf), c.n);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(c.n)), c.line);
    EXPECT_EQ(buf[c.n], '\r');
    EXPECT_EQ(Row(0), c.row);
    EXPECT_EQ(m_->kb.count, 0);
  }
}

TEST_F(MachineTest, LineInputHoldsAtMost127CharactersAndRingsForMore) {
  uint8_t buf[200];
  Type(std::string(126, 'x') + "\x82\xA0" "yz\r");
  uint32_t bells = m_->con.bells;
  int n = DosReadLine(*m_, buf, sizeof buf);
  EXPECT_EQ(n, 127);
  EXPECT_EQ(buf[126], 'y');  // the pair did not fit; the single byte did
  EXPECT_EQ(buf[127], '\r');
  EXPECT_EQ(m_->con.bells, bells + 2);
  // A smaller buffer bounds the line too.
  Type("abcdef\r");
  EXPECT_EQ(DosReadLine(*m_, buf, 4), 3);
  EXPECT_EQ(0, std::memcmp(buf, "abc\r", 4));
}

TEST_F(MachineTest, LineInputEndsThePassWhenTheScriptDoes) {
  uint8_t buf[16];
  Type("ab");
  EXPECT_THROW(DosReadLine(*m_, buf, sizeof buf), PassEnd);
}

// --- Timer ---

struct TickLog {
  Machine* m;
  int ticks = 0;
  bool rearm = true;
  std::vector<int> seconds;
};

void Tick(void* ctx) {
  auto* t = static_cast<TickLog*>(ctx);
  ++t->ticks;
  uint8_t cal[6];
  ReadCalendar(*t->m, cal);
  t->seconds.push_back((cal[5] >> 4) * 10 + (cal[5] & 15));
  if (t->rearm) ArmIntervalTimer(*t->m, 100, Tick, ctx);
}

TEST_F(MachineTest, ReArmedTimerTicksOncePerSecondInOrder) {
  ASSERT_TRUE(ParseCivilTime("2025-01-01T10:00:00", &m_->timer.startEpoch));
  TickLog log{m_.get()};
  ArmIntervalTimer(*m_, 100, Tick, &log);
  AdvanceTime(*m_, 30000);
  EXPECT_EQ(log.ticks, 30);
  ASSERT_EQ(log.seconds.size(), 30u);
  EXPECT_EQ(log.seconds.front(), 1);  // each tick sees the time it fell due
  EXPECT_EQ(log.seconds.back(), 30);
  AdvanceTime(*m_, 999);
  EXPECT_EQ(log.ticks, 30);
  AdvanceTime(*m_, 1);
  EXPECT_EQ(log.ticks, 31);
  // Without re-arming the timer is one-shot.
  log.rearm = false;
  AdvanceTime(*m_, 1000);
  AdvanceTime(*m_, 5000);
  EXPECT_EQ(log.ticks, 32);
}

TEST_F(MachineTest, MaskedTimerDeliversTheDueTickOnceAfterUnmasking) {
  TickLog log{m_.get()};
  ArmIntervalTimer(*m_, 100, Tick, &log);
  OutPicMask(*m_, InPicMask(*m_) | 1);
  AdvanceTime(*m_, 5000);
  EXPECT_EQ(log.ticks, 0);
  OutPicMask(*m_, InPicMask(*m_) & ~1);
  EXPECT_EQ(log.ticks, 0);  // nothing until time moves on
  AdvanceTime(*m_, 0);
  EXPECT_EQ(log.ticks, 1);
  AdvanceTime(*m_, 999);
  EXPECT_EQ(log.ticks, 1);  // re-armed from the moment it arrived
  AdvanceTime(*m_, 1);
  EXPECT_EQ(log.ticks, 2);
  // Other mask bits leave the timer alone.
  OutPicMask(*m_, 0xFE);
  AdvanceTime(*m_, 1000);
  EXPECT_EQ(log.ticks, 3);
}

TEST_F(MachineTest, CalendarAndVectors) {
  ASSERT_TRUE(ParseCivilTime("1999-12-31T23:59:59", &m_->timer.startEpoch));
  uint8_t cal[6];
  ReadCalendar(*m_, cal);
  const uint8_t before[6] = {0x99, 0xC5, 0x31, 0x23, 0x59, 0x59};
  EXPECT_EQ(0, std::memcmp(cal, before, 6));
  AdvanceTime(*m_, 1000);
  ReadCalendar(*m_, cal);
  const uint8_t after[6] = {0x00, 0x16, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(cal, after, 6));
  int64_t v;
  for (const char* bad : {"2025-02-29T00:00:00", "2025-13-01T00:00:00", "2025-01-01 00:00:00",
                          "2025-01-01T24:00:00", "2025-1-01T00:00:00", ""})
    EXPECT_FALSE(ParseCivilTime(bad, &v)) << bad;

  EXPECT_NE(GetVector(*m_, 0x06), 0u);
  EXPECT_NE(GetVector(*m_, 0x06), GetVector(*m_, 0x23));
  SetVector(*m_, 0xC5, 0x12345678);
  EXPECT_EQ(GetVector(*m_, 0xC5), 0x12345678u);
}

// --- Mouse ---

TEST_F(MachineTest, MouseDriverStateAndCounting) {
  int buttons = -1;
  EXPECT_FALSE(MouseReset(*m_, &buttons));  // no driver unless the host says so
  EXPECT_EQ(buttons, 0);
  m_->mouse.present = true;
  m_->mouse.buttonsCount = 2;
  MachineReset(*m_);  // the host's configuration survives a reset
  EXPECT_TRUE(MouseReset(*m_, &buttons));
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(m_->mouse.calls, 0u);  // the first reset does not count
  MouseShow(*m_);
  EXPECT_EQ(m_->mouse.shownCounter, 0);
  MouseShow(*m_);  // never above 0
  EXPECT_EQ(m_->mouse.shownCounter, 0);
  MouseHide(*m_);
  MouseHide(*m_);
  MouseShow(*m_);
  EXPECT_EQ(m_->mouse.shownCounter, -1);
  EXPECT_EQ(m_->mouse.calls, 5u);

  MouseSetXRange(*m_, 600, 100);  // given the wrong way round
  MouseSetYRange(*m_, 16, 1000);
  MouseSetPos(*m_, 0, 0);
  EXPECT_EQ(m_->mouse.x, 100);
  EXPECT_EQ(m_->mouse.y, 16);
  EXPECT_TRUE(m_->mouse.placed);
  MouseHostMove(*m_, 700, 700, 3);
  EXPECT_EQ(m_->mouse.x, 600);
  EXPECT_EQ(m_->mouse.y, 399);
  MouseSetXRange(*m_, 0, 300);  // a new range clamps the pointer at once
  EXPECT_EQ(m_->mouse.x, 300);

  uint16_t masks[32];
  for (int i = 0; i < 32; ++i) masks[i] = static_cast<uint16_t>(i);
  MouseSetShape(*m_, 3, 4, masks);
  EXPECT_EQ(m_->mouse.andMask[15], 15);
  EXPECT_EQ(m_->mouse.xorMask[0], 16);
  EXPECT_EQ(m_->mouse.hotY, 4);
  MouseFF(*m_, 0x0F);
  EXPECT_EQ(m_->mouse.lastFF, 0x0F);
}

TEST_F(MachineTest, DrawingBracketHidesThePointerAroundDrawing) {
  m_->mouse.present = true;
  m_->mouse.buttonsCount = 2;
  int b;
  MouseReset(*m_, &b);
  MouseShow(*m_);
  BeginDrawing(*m_, true);
  EXPECT_EQ(m_->mouse.shownCounter, -1);
  EXPECT_EQ(m_->mouse.drawingFlag, 0);
  EndDrawing(*m_, true);
  EXPECT_EQ(m_->mouse.shownCounter, 0);
  EXPECT_EQ(m_->mouse.drawingFlag, 1);
  uint32_t calls = m_->mouse.calls;
  BeginDrawing(*m_, false);
  EndDrawing(*m_, false);
  EXPECT_EQ(m_->mouse.calls, calls);
  WaitRetrace(*m_);
  EXPECT_EQ(host_.presents, 1);
}

TEST_F(MachineTest, ResetGivesThePowerOnState) {
  Write("\x1b[31mhello\x1b[>5h\x1b[>1h");
  DrawLine(m_->gfx, 0, 0, 10, 0, 3);
  KbPush(*m_, {1, '1'});
  SetCursor(*m_, 10, 10);
  MachineReset(*m_);
  EXPECT_EQ(m_->host.ctx, &host_);  // the host stays
  EXPECT_EQ(m_->text.ch[0], 0x20);
  EXPECT_EQ(m_->text.attr[0], kAttrWhite);
  EXPECT_EQ(m_->con.col + m_->con.row, 0);
  EXPECT_TRUE(m_->con.cursorShown);
  EXPECT_TRUE(m_->con.fkeyRowShown);
  EXPECT_EQ(m_->con.attr, kAttrWhite);
  EXPECT_EQ(PixelAt(m_->gfx, 0, 5, 0), 0);
  EXPECT_EQ(m_->kb.count, 0);
  EXPECT_EQ(m_->gfx.palette[7].g, 15);
  EXPECT_EQ(m_->gfx.palette[2].r, 15);
  EXPECT_EQ(m_->gfx.palette[2].g, 0);
}

}  // namespace
}  // namespace qk

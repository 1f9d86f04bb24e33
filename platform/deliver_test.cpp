#include "platform/deliver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/machine.h"

namespace qk {
namespace {

// The menu's way of polling: pointer, SHIFT, then a waiting key; while
// SHIFT is held, SHIFT and a key in turn. Logs each key with the table it
// met ("N" normal, "S" SHIFT).
class DeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = std::make_unique<Machine>();
    MachineReset(*m_);
    DeliveryInit(d_);
  }

  void Poll() { DeliveryRun(d_, *m_, now_); }

  std::string Take(const char* table) {
    KeyEvent e = m_->kb.buffer[m_->kb.head];
    m_->kb.head = (m_->kb.head + 1) % kTypeAhead;
    --m_->kb.count;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%s%02X ", table, e.scan);
    return buf;
  }

  std::string RunMenu(int iterations) {
    std::string log;
    for (int i = 0; i < iterations; ++i) {
      Poll();  // pointer
      Poll();  // SHIFT
      if (m_->kb.shift) {
        for (int k = 0; k < 20; ++k) {
          Poll();
          if (!m_->kb.shift) break;
          Poll();
          if (m_->kb.count) log += Take("S");
        }
        continue;
      }
      Poll();
      if (m_->kb.count) {
        log += Take("N");
        DosFlushKeys(*m_);  // as a move does: the type-ahead is dropped
      }
    }
    if (!log.empty()) log.pop_back();
    return log;
  }

  void Add(std::initializer_list<ModelInput> items) {
    ModelInputs in{};
    for (const ModelInput& x : items) in.item[in.n++] = x;
    DeliveryAdd(d_, in);
  }
  static ModelInput Shift(bool down) { return ModelInput{ModelInput::Shift, KeyEvent{0, 0}, down, 0, 0, 0}; }
  static ModelInput Key(uint8_t scan) { return ModelInput{ModelInput::Key, KeyEvent{scan, 0}, false, 0, 0, 0}; }

  std::unique_ptr<Machine> m_;
  KeyDelivery d_;
  int64_t now_ = 0;
};

TEST_F(DeliveryTest, KeysArrivingTogetherWithShiftChangesMeetTheirTables) {
  // "!" then "1" typed at once: SHIFT down, 1, SHIFT up, 1. Whichever poll
  // they land in, the first meets the SHIFT table and the second the normal one.
  for (int offset = 0; offset < 3; ++offset) {
    SetUp();
    for (int i = 0; i < offset; ++i) Poll();
    Add({Shift(true), Key(0x01), Shift(false), Key(0x01)});
    EXPECT_EQ(RunMenu(10), "S01 N01") << offset;
  }
}

// Keys that arrive in one read (a paste, a burst over ssh) are handed over
// one at a time, so the flush after each move drops none of them.
TEST_F(DeliveryTest, ABurstReachesTheProgramKeyByKeyThroughTheFlushes) {
  Add({Key(0x3D), Key(0x3D), Key(0x3D), Key(0x3D), Key(0x3D)});
  Add({Key(0x3A), Key(0x3A), Key(0x3A), Key(0x1C)});
  EXPECT_EQ(RunMenu(20), "N3D N3D N3D N3D N3D N3A N3A N3A N1C");
}

// A pointer report passes keys the program has not taken yet (a drag polls
// only the pointer until its release); a SHIFT change never passes a key.
TEST_F(DeliveryTest, ThePointerPassesWaitingKeysAndShiftDoesNot) {
  Add({Key(0x1D), Key(0x1E), {ModelInput::Pointer, KeyEvent{0, 0}, false, 100, 50, 0}, Shift(true)});
  Poll();
  EXPECT_EQ(m_->kb.count, 1);
  EXPECT_EQ(m_->mouse.x, 100);
  EXPECT_FALSE(m_->kb.shift);
  EXPECT_EQ(Take("N"), "N1D ");
  Poll();
  EXPECT_EQ(Take("N"), "N1E ");
  Poll();
  EXPECT_TRUE(m_->kb.shift);
  EXPECT_FALSE(DeliveryPending(d_));
}

TEST_F(DeliveryTest, AShiftChangeWaitsForTheKeyBeforeItButNotForever) {
  Add({Key(0x1D), Shift(true)});
  Poll();
  EXPECT_EQ(m_->kb.count, 1);
  EXPECT_FALSE(m_->kb.shift);  // the key is not taken yet
  now_ += kShiftWaitMs - 1;
  Poll();
  EXPECT_FALSE(m_->kb.shift);
  now_ += 1;
  Poll();
  EXPECT_TRUE(m_->kb.shift);
  EXPECT_FALSE(DeliveryPending(d_));
}

}  // namespace
}  // namespace qk

namespace qk {
namespace {

// A key handed over during one kind of poll is news to the others: the
// SHIFT poll that follows a pointer poll must not sleep on as if nothing
// had come, with the key waiting unseen until the next input.
TEST(Delivery, HandingOverInputIsNewsToEveryPoll) {
  auto m = std::make_unique<Machine>();
  MachineReset(*m);
  KeyDelivery d;
  DeliveryInit(d);
  for (int& k : m->idleByKind) k = 5;
  m->idlePolls = 5;
  DeliveryRun(d, *m, 0);
  EXPECT_EQ(m->idlePolls, 5) << "nothing handed over, nothing new";
  ModelInputs in{};
  in.item[in.n++] = ModelInput{ModelInput::Key, KeyEvent{0x3D, 0}, false, 0, 0, 0};
  DeliveryAdd(d, in);
  DeliveryRun(d, *m, 0);
  EXPECT_EQ(m->kb.count, 1);
  EXPECT_EQ(m->idlePolls, 0);
  for (int k : m->idleByKind) EXPECT_EQ(k, 0);
}

}  // namespace
}  // namespace qk

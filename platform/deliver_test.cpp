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
      if (m_->kb.count) log += Take("N");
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

#include "platform/tty/tty_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qk {
namespace {

// Feeds terminal bytes through the parser and the translator and lists
// what the model is told: "S1"/"S0" for SHIFT, "k01" for a key, "p100,50/1"
// for the pointer.
class TtyInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TtyParserReset(parser_);
    TtyInputInit(input_, PcLayout::Us);
  }

  std::string Type(const std::string& bytes) {
    std::string out;
    TtyEvent e;
    for (char c : bytes)
      if (TtyParseByte(parser_, static_cast<uint8_t>(c), now_, &e)) Feed(e, out);
    return Trim(out);
  }

  std::string Wait(int ms) {
    std::string out;
    now_ += ms;
    TtyEvent e;
    if (TtyParserTimeout(parser_, now_, &e)) Feed(e, out);
    ModelInputs in{};
    TtyInputTick(input_, now_, in);
    Describe(in, out);
    return Trim(out);
  }

  void Feed(const TtyEvent& e, std::string& out) {
    ModelInputs in{};
    TtyInputEvent(input_, e, now_, in);
    Describe(in, out);
  }

  static void Describe(const ModelInputs& in, std::string& out) {
    char buf[32];
    for (int i = 0; i < in.n; ++i) {
      const ModelInput& x = in.item[i];
      if (x.kind == ModelInput::Shift) std::snprintf(buf, sizeof buf, "S%d ", x.down ? 1 : 0);
      else if (x.kind == ModelInput::Key) std::snprintf(buf, sizeof buf, "k%02X ", x.ev.scan);
      else if (x.kind == ModelInput::Bell) std::snprintf(buf, sizeof buf, "bell ");
      else std::snprintf(buf, sizeof buf, "p%d,%d/%d ", x.x, x.y, x.buttons);
      out += buf;
    }
  }

  static std::string Trim(std::string s) {
    if (!s.empty()) s.pop_back();
    return s;
  }

  TtyParser parser_;
  TtyInput input_;
  int64_t now_ = 1000;
};

TEST_F(TtyInputTest, ShiftedKeysHoldShiftThenLetItGo) {
  struct Case { const char* what; std::string bytes; const char* told; } cases[] = {
      {"SHIFT+F1 (xterm)", "\x1b[1;2P", "S1 k82"},
      {"SHIFT+F10 (xterm)", "\x1b[21;2~", "S1 k8B"},
      {"SHIFT+1 on a US keyboard", "!", "S1 k01"},
      {"SHIFT+0 on a US keyboard", ")", "S1 k0A"},
      {"+ is SHIFT+;", "+", "S1 k26"},
      {"< > ?", "<", "S1 k30"},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(Type(c.bytes), c.told) << c.what;
    EXPECT_EQ(Wait(kEmulatedShiftMs - 1), "") << c.what;
    EXPECT_EQ(Wait(1), "S0") << c.what;
  }
}

TEST_F(TtyInputTest, AnUnshiftedKeyEndsTheHoldFirst) {
  EXPECT_EQ(Type("!"), "S1 k01");
  EXPECT_EQ(Type("@"), "k02");   // still held: no second press
  EXPECT_EQ(Type("1"), "S0 k01");  // the plain key meets the normal table
  EXPECT_EQ(Wait(kEmulatedShiftMs), "");
  EXPECT_EQ(Type("\x1b[A"), "k3A");
}

TEST_F(TtyInputTest, F12LatchesShiftUntilPressedAgain) {
  EXPECT_EQ(Type("\x1b[24~"), "S1");
  EXPECT_EQ(Type("1\x1bOP"), "k01 k82");  // keys keep SHIFT while latched
  EXPECT_EQ(Wait(1000), "");
  EXPECT_EQ(Type("+"), "k26");
  EXPECT_EQ(Wait(1000), "");
  EXPECT_EQ(Type("\x1b[24~"), "S0");
  EXPECT_EQ(Type("\x1bOP"), "k62");
}

TEST_F(TtyInputTest, ControlKeysDoNothingAndKeypadKeysAreTheirOwn) {
  // Ctrl+C only types its character (for line input): no key table has it.
  EXPECT_EQ(Type("\x03\x1a\x1c\x13"), "k7F");
  EXPECT_EQ(Type("\x1bOq\x1bOp\x1bOk\x1bOm\x1bOn"), "k4A k4E k4D k4F k50");
  EXPECT_EQ(Type("\x1b" "1\x1b=\x1b,"), "k4A k4D k4F");  // Alt stands in for the keypad
  EXPECT_EQ(Type("\x1b[2~\x1b[H\x7f\r"), "k35 k0E k1C");  // Home alone does nothing
  EXPECT_EQ(Type("\x1b"), "");
  EXPECT_EQ(Wait(kEscTimeoutMs), "k00");
  EXPECT_EQ(Type("\x1b[1;2H"), "S1 k3E");  // SHIFT+Home is CLR
}

TEST_F(TtyInputTest, KittyReportsShiftItself) {
  input_.kitty = true;
  EXPECT_EQ(Type("\x1b[57441;2u"), "S1");
  EXPECT_EQ(Wait(1000), "");  // held as long as the key is
  EXPECT_EQ(Type("\x1b[49:33;2u\x1b[49:33;2:3u"), "k01");
  EXPECT_EQ(Type("\x1b[1;2P"), "k82");
  EXPECT_EQ(Type("\x1b[57441;1:3u"), "S0");
  // Keys with their own codes; releases and Ctrl keys do nothing.
  EXPECT_EQ(Type("\x1b[57400u\x1b[57400;1:3u\x1b[122;5u\x1b[27u"), "k4A k00");
  EXPECT_EQ(Type("\x1b[99;5u"), "k7F");  // Ctrl+C: its character only
  // A key whose modifiers disagree with the SHIFT state corrects it.
  EXPECT_EQ(Type("\x1b[59:43;2u"), "S1 k26");
  EXPECT_EQ(Type("\x1b[97u"), "S0 k1D");
}

// A SHIFT or button press whose release never comes does not hold ESC
// back: ESC lets both go and meets the normal table.
TEST_F(TtyInputTest, EscLetsGoOfAShiftOrButtonNeverReleased) {
  struct Case { const char* what; bool kitty; std::string press; const char* pressTold; } cases[] = {
      {"kitty SHIFT, kitty terminal", true, "\x1b[57441;2u", "S1"},
      {"kitty SHIFT, other terminal", false, "\x1b[57441;2u", "S1"},
      {"F12 latch", false, "\x1b[24~", "S1"},
  };
  for (const auto& c : cases) {
    SetUp();
    input_.kitty = c.kitty;
    EXPECT_EQ(Type(c.press), c.pressTold) << c.what;
    EXPECT_EQ(Type("\x1b"), "") << c.what;
    EXPECT_EQ(Wait(kEscTimeoutMs), "S0 k00") << c.what;
  }
  SetUp();
  EXPECT_EQ(Type("\x1b[<0;10;5M"), "p76,72/1");
  EXPECT_EQ(Type("\x1b[27u"), "p76,72/0 k00");
}

TEST_F(TtyInputTest, MouseCellsBecomeCellCentresAndPixelsScale) {
  EXPECT_EQ(Type("\x1b[<35;1;1M"), "p4,8/0");
  EXPECT_EQ(Type("\x1b[<0;10;5M"), "p76,72/1");
  EXPECT_EQ(Type("\x1b[<32;12;5M"), "p92,72/1");  // drag with the left button
  EXPECT_EQ(Type("\x1b[<2;12;5M"), "p92,72/3");
  EXPECT_EQ(Type("\x1b[<0;12;5m"), "p92,72/2");
  EXPECT_EQ(Type("\x1b[<35;200;90M"), "p639,399/0");  // beyond the screen: clamped, nothing held
  input_.pixels = true;
  input_.cellW = 10;
  input_.cellH = 20;
  EXPECT_EQ(Type("\x1b[<35;101;41M"), "p80,32/0");
}

// At 24 rows the menu's row 1 is folded away: every terminal row below it
// shows the text row after its own, in cells and in pixels.
TEST_F(TtyInputTest, MouseBelowAFoldedRowLandsOnTheRowShown) {
  input_.foldedRow = 1;
  EXPECT_EQ(Type("\x1b[<35;1;1M"), "p4,8/0");      // the title row
  EXPECT_EQ(Type("\x1b[<35;1;2M"), "p4,40/0");     // item row 2
  EXPECT_EQ(Type("\x1b[<35;1;24M"), "p4,392/0");   // the page tabs
  input_.pixels = true;
  input_.cellW = 10;
  input_.cellH = 20;
  EXPECT_EQ(Type("\x1b[<35;1;20M"), "p0,15/0");    // inside row 0
  EXPECT_EQ(Type("\x1b[<35;1;21M"), "p0,32/0");    // top of row 2
  EXPECT_EQ(Type("\x1b[<35;1;480M"), "p0,399/0");  // the bottom pixel row
}

TEST_F(TtyInputTest, JapaneseTextArrivesAsShiftJisBytes) {
  EXPECT_EQ(Type("\xe3\x81\x82"), "k7F k7F");  // あ = 82h A0h, no key of its own
  input_.kitty = true;
  EXPECT_EQ(Type("\xe3\x81\x82"), "k7F k7F");
}

TEST_F(TtyInputTest, TextWithoutAShiftJisCodeRingsTheBell) {
  EXPECT_EQ(Type("M\xc3\xbc-\xe2\x82\xac"), "k2F bell k0B bell");  // Mü-€
  input_.kitty = true;
  EXPECT_EQ(Type("\x1b[252u"), "bell");  // ü as a kitty key
}

}  // namespace
}  // namespace qk

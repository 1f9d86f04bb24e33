/*
 * Checks the PC-98 key mapping with small tables of inputs and expected scan codes, one test for
 * each way in: named keys, typed characters, Alt characters and layout names. The mapping
 * functions hold no state, so the rows and tests do not depend on their order. Failed rows print
 * their key or character, since the loops share one assertion line.
 */
#include "platform/pc_keys.h"

#include <gtest/gtest.h>

namespace qk {
namespace {

// F1 and F10 appear with and without SHIFT because they are the two ends of a computed range,
// where a wrong base or offset would show.
TEST(PcKeys, NamedKeysReachEveryCodeTheMenuUses) {
  struct Case { PcKey key; bool shift; uint8_t scan; } cases[] = {
      {PcKey::Escape, false, 0x00},  {PcKey::Return, false, 0x1C},   {PcKey::KpEnter, false, 0x1C},
      {PcKey::Backspace, false, 0x0E}, {PcKey::Up, false, 0x3A},     {PcKey::Left, false, 0x3B},
      {PcKey::Right, false, 0x3C},   {PcKey::Down, false, 0x3D},     {PcKey::Home, true, 0x3E},
      {PcKey::Insert, false, 0x35},  {PcKey::Henkan, false, 0x35},   {PcKey::F11, false, 0x35},
      {PcKey::F1, false, 0x62},      {PcKey::F10, false, 0x6B},      {PcKey::F1, true, 0x82},
      {PcKey::F10, true, 0x8B},      {PcKey::Kp7, false, 0x42},      {PcKey::Kp4, false, 0x46},
      {PcKey::Kp1, false, 0x4A},     {PcKey::Kp3, false, 0x4C},      {PcKey::Kp0, false, 0x4E},
      {PcKey::KpEqual, false, 0x4D}, {PcKey::KpPlus, false, 0x4D},   {PcKey::KpComma, false, 0x4F},
      {PcKey::KpMinus, false, 0x4F}, {PcKey::KpDecimal, false, 0x50},
  };
  for (const auto& c : cases) {
    PcKeyAction a = PcKeyToPc98(c.key, c.shift);
    // Checked before the scan, and fatal: a Nothing action carries scan 0, which would otherwise
    // pass for Escape's expected 00h.
    ASSERT_EQ(a.kind, PcKeyAction::Key) << static_cast<int>(c.key);
    EXPECT_EQ(a.ev.scan, c.scan) << static_cast<int>(c.key);
  }
  EXPECT_EQ(PcKeyToPc98(PcKey::F12, false).kind, PcKeyAction::ShiftLatch);
  EXPECT_EQ(PcKeyToPc98(PcKey::None, false).kind, PcKeyAction::Nothing);
  // Home, End, Page Up/Down and Delete move about in every PC program:
  // each does nothing, or gives a key no key table takes (ROLL UP, ROLL
  // DOWN, DEL, HELP). CLR is SHIFT+Home.
  struct Harmless { PcKey key; int scan; } harmless[] = {
      {PcKey::Home, -1}, {PcKey::End, 0x3F}, {PcKey::PageUp, 0x37}, {PcKey::PageDown, 0x36}, {PcKey::Delete, 0x39}};
  for (const auto& c : harmless) {
    PcKeyAction a = PcKeyToPc98(c.key, false);
    // -1 means no key event; 0 could not serve, being Escape's scan code.
    EXPECT_EQ(a.kind == PcKeyAction::Key ? a.ev.scan : -1, c.scan) << static_cast<int>(c.key);
  }
  // Keys other than F1..F10 and Home do not change with SHIFT.
  EXPECT_EQ(PcKeyToPc98(PcKey::Up, true).ev.scan, 0x3A);
}

// Characters that move between layouts are tried on both: '&' is on the 7 key of a US host and the
// 6 key of a Japanese one.
TEST(PcKeys, TypedCharactersFindTheirKeyAndSaySoWhenShiftTypesThem) {
  struct Case { char c; PcLayout layout; uint8_t scan; bool shifted; } cases[] = {
      {'a', PcLayout::Us, 0x1D, false}, {'A', PcLayout::Us, 0x1D, false},  // letters never shift
      {'z', PcLayout::Us, 0x29, false}, {'q', PcLayout::Us, 0x10, false},
      {'1', PcLayout::Us, 0x01, false}, {'0', PcLayout::Us, 0x0A, false},
      {';', PcLayout::Us, 0x26, false}, {',', PcLayout::Us, 0x30, false},
      {'.', PcLayout::Us, 0x31, false}, {'/', PcLayout::Us, 0x32, false},
      {' ', PcLayout::Us, 0x34, false},
      {'+', PcLayout::Us, 0x26, true},  {'<', PcLayout::Jp, 0x30, true},
      {'>', PcLayout::Us, 0x31, true},  {'?', PcLayout::Jp, 0x32, true},
      {'!', PcLayout::Us, 0x01, true},  {'@', PcLayout::Us, 0x02, true},
      {'&', PcLayout::Us, 0x07, true},  {'(', PcLayout::Us, 0x09, true},
      {')', PcLayout::Us, 0x0A, true},  {'"', PcLayout::Jp, 0x02, true},
      {'&', PcLayout::Jp, 0x06, true},  {'(', PcLayout::Jp, 0x08, true},
      {')', PcLayout::Jp, 0x09, true},  {'@', PcLayout::Jp, 0x1A, false},
  };
  for (const auto& c : cases) {
    TypedKey t = PcTypedChar(static_cast<uint8_t>(c.c), c.layout);
    ASSERT_TRUE(t.valid) << c.c;
    EXPECT_EQ(t.ev.scan, c.scan) << c.c;
    // The character must come back as typed: 'A' shares scan 1Dh with 'a' but keeps its case.
    EXPECT_EQ(t.ev.ch, static_cast<uint8_t>(c.c)) << c.c;
    EXPECT_EQ(t.shifted, c.shifted) << c.c;
  }
  // Control characters (Ctrl+C, Ctrl+Z, Ctrl+\) are no keys.
  for (uint8_t c : {0x03, 0x1A, 0x1C, 0x00}) EXPECT_FALSE(PcTypedChar(c, PcLayout::Us).valid);
}

// The expected codes are the keypad's, not the main row's: '1' must give 4Ah, where PcTypedChar
// gives 01h.
TEST(PcKeys, AltStandsInForTheKeypad) {
  struct Case { char c; uint8_t scan; } cases[] = {
      {'1', 0x4A}, {'2', 0x4B}, {'3', 0x4C}, {'0', 0x4E}, {'7', 0x42}, {'=', 0x4D}, {',', 0x4F}, {'.', 0x50}};
  for (const auto& c : cases) {
    KeyEvent e{};
    ASSERT_TRUE(PcAltChar(static_cast<uint8_t>(c.c), &e)) << c.c;
    EXPECT_EQ(e.scan, c.scan) << c.c;
  }
  KeyEvent e{};
  // A letter has no keypad counterpart, so only the result is checked.
  EXPECT_FALSE(PcAltChar('a', &e));
}

// Upper-case "JP" exercises the folding to lower case, while "us" matches no accepted name and
// reaches the default.
TEST(PcKeys, LayoutByName) {
  EXPECT_EQ(PcLayoutFromName(nullptr), PcLayout::Us);
  EXPECT_EQ(PcLayoutFromName("us"), PcLayout::Us);
  EXPECT_EQ(PcLayoutFromName("JP"), PcLayout::Jp);
  EXPECT_EQ(PcLayoutFromName("jis"), PcLayout::Jp);
}

}  // namespace
}  // namespace qk

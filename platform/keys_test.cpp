/*
 * Checks word parsing against expected scan codes and characters, then rejected words, then the
 * table's own consistency. The first two tests go through ParseKeyWord or IsKeyWord; the last
 * walks KeyTable directly and feeds each entry back through both lookups. The tests share no
 * changing state, so their order does not matter.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace qk {
namespace {

// The FFh start values match no expected pair, so a word that fails to parse also fails the
// caller's comparisons. EXPECT is used because ASSERT needs a function returning void.
KeyEvent Press(const char* word, bool shift = false) {
  KeyEvent e{0xFF, 0xFF};
  EXPECT_TRUE(ParseKeyWord(word, std::strlen(word), shift, &e)) << word;
  return e;
}

struct Case {
  const char* word;
  bool shift;
  KeyCode scan;
  uint8_t ch;
};

TEST(Keys, NamesDeliverTheKeyboardCodes) {
  const Case cases[] = {
      {"ESC", false, 0x00, 0x1B},   {"1", false, 0x01, '1'},     {"9", false, 0x09, '9'},
      {"0", false, 0x0A, '0'},      {"BS", false, 0x0E, 0x08},   {"Q", false, 0x10, 'q'},
      {"P", false, 0x19, 'p'},      {"RETURN", false, 0x1C, 0x0D}, {"A", false, 0x1D, 'a'},
      {"L", false, 0x25, 'l'},      {";", false, 0x26, ';'},     {"Z", false, 0x29, 'z'},
      {"B", false, 0x2D, 'b'},      {"M", false, 0x2F, 'm'},     {",", false, 0x30, ','},
      {".", false, 0x31, '.'},      {"/", false, 0x32, '/'},     {"SPACE", false, 0x34, 0x20},
      {"XFER", false, 0x35, 0},     {"UP", false, 0x3A, 0},      {"LEFT", false, 0x3B, 0},
      {"RIGHT", false, 0x3C, 0},    {"DOWN", false, 0x3D, 0},    {"CLR", false, 0x3E, 0},
      {"KP7", false, 0x42, '7'},    {"KP9", false, 0x44, '9'},   {"KP4", false, 0x46, '4'},
      {"KP6", false, 0x48, '6'},    {"KP1", false, 0x4A, '1'},   {"KP3", false, 0x4C, '3'},
      {"KP=", false, 0x4D, '='},    {"KP0", false, 0x4E, '0'},   {"KP,", false, 0x4F, ','},
      {"KP.", false, 0x50, '.'},    {"F1", false, 0x62, 0},      {"F10", false, 0x6B, 0},
      // With SHIFT held the function keys move, letters are capitals and
      // the punctuation keys bring their upper signs; the scan codes of
      // digits and punctuation stay.
      {"F1", true, 0x82, 0},        {"F5", true, 0x86, 0},       {"F10", true, 0x8B, 0},
      {"A", true, 0x1D, 'A'},       {"1", true, 0x01, '!'},      {"0", true, 0x0A, 0},
      {";", true, 0x26, '+'},       {",", true, 0x30, '<'},      {".", true, 0x31, '>'},
      {"/", true, 0x32, '?'},       {"RETURN", true, 0x1C, 0x0D}, {"KP1", true, 0x4A, '1'},
      // Names are found without regard to case.
      {"esc", false, 0x00, 0x1B},   {"f2", false, 0x63, 0},      {"kp=", false, 0x4D, '='},
      // Codes: a named key's code presses that key; others come as they are.
      {"3Dh", false, 0x3D, 0},      {"1ch", false, 0x1C, 0x0D},  {"62h", true, 0x82, 0},
      {"1Dh", true, 0x1D, 'A'},     {"82h", false, 0x82, 0},     {"7Fh", false, 0x7F, 0},
  };
  // SHIFT is noted in the message because some words are listed both with and without it.
  for (const Case& c : cases) {
    KeyEvent e = Press(c.word, c.shift);
    EXPECT_EQ(e.scan, c.scan) << c.word << (c.shift ? " with SHIFT" : "");
    EXPECT_EQ(e.ch, c.ch) << c.word << (c.shift ? " with SHIFT" : "");
  }
}

TEST(Keys, WordsThatNameNoKey) {
  // "F11" and "KP10" run past a name, "KP" stops short of one, "3D" and "3Dhh" have the wrong
  // length for a code, and "GGh" lacks hex digits.
  const char* bad[] = {"", "ESCAPE", "F11", "F0", "KP", "KP10", "3D", "3Dhh", "GGh", "hh", "1 ", "AB"};
  for (const char* w : bad) EXPECT_FALSE(IsKeyWord(w, std::strlen(w))) << '"' << w << '"';
}

TEST(Keys, TableHasOneEntryPerNameAndScanCode) {
  size_t n;
  const KeyDef* t = KeyTable(&n);
  std::set<std::string> names;
  std::set<int> scans;
  for (size_t i = 0; i < n; ++i) {
    EXPECT_TRUE(names.insert(t[i].name).second) << t[i].name;
    // FindKeyByScan returns the first match, so a repeated plain code would hide the later entry.
    EXPECT_TRUE(scans.insert(t[i].scan).second) << t[i].name;
    EXPECT_EQ(FindKeyByScan(t[i].scan), &t[i]);
    EXPECT_EQ(FindKeyByName(t[i].name, std::strlen(t[i].name)), &t[i]);
  }
  // 85h is no entry's plain code but F4's 65h plus 20h, so the second pass must find it. The null
  // check is fatal because the next line reads through the pointer.
  ASSERT_NE(FindKeyByScan(0x85), nullptr);
  EXPECT_STREQ(FindKeyByScan(0x85)->name, "F4");
}

}  // namespace
}  // namespace qk

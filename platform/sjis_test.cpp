#include "platform/sjis.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qk {
namespace {

TEST(Sjis, FixedTextsConvertWhileCompiling) {
  constexpr auto wave = Sjis(u8"～");
  static_assert(wave.len == 2 && wave.bytes[0] == 0x81 && wave.bytes[1] == 0x60);
  constexpr auto kana = Sjis(u8"ﾗｲﾌﾞﾗﾘ");
  static_assert(kana.len == 6 && kana.bytes[0] == 0xD7);
  constexpr auto mixed = Sjis(u8"QK$.BAT が");
  EXPECT_EQ(mixed.len, 10u);
  EXPECT_EQ(0, std::memcmp(mixed.bytes, "QK$.BAT \x82\xAA", 10));
}

TEST(Sjis, JisHalvesFollowTheStandardRule) {
  struct Case { uint8_t s1, s2, j1, j2; } cases[] = {
      {0x81, 0x40, 0x21, 0x21},  // full-width space
      {0x82, 0xA0, 0x24, 0x22},  // a
      {0x88, 0x9F, 0x30, 0x21},  // first level-1 kanji
      {0xE0, 0x40, 0x5F, 0x21},
      {0xEA, 0xA4, 0x74, 0x26},  // last JIS X 0208 kanji
  };
  for (const auto& c : cases) {
    JisPair j = SjisToJis(c.s1, c.s2);
    EXPECT_EQ(j.j1, c.j1) << std::hex << int(c.s1) << int(c.s2);
    EXPECT_EQ(j.j2, c.j2);
    EXPECT_EQ(JisToSjis(j.j1, j.j2), (c.s1 << 8) | c.s2);
  }
}

TEST(Sjis, Utf8RoundTripAtTheEdges) {
  const char* utf8 = "残容量:ﾊﾞｲﾄ\\~";
  uint8_t sj[64];
  size_t n = Utf8ToSjis(utf8, std::strlen(utf8), sj, sizeof sj);
  char back[64];
  size_t m = SjisToUtf8(sj, n, back, sizeof back);
  EXPECT_EQ(std::string(back, m), utf8);
  // Output never splits a character.
  EXPECT_EQ(Utf8ToSjis("残残", 6, sj, 3), 2u);
}

TEST(Sjis, ExactConversionRefusesWhatShiftJisCannotHold) {
  struct Case {
    const char* utf8;
    size_t cap;
    bool ok;
  } cases[] = {
      {"A:\\表\\MENU.LB", 64, true}, {"Müller", 64, false}, {"x€", 64, false},
      {"\xff", 64, false},           {"表表", 3, false},     {"", 64, true},
  };
  for (const Case& c : cases) {
    uint8_t sj[64];
    size_t n = 99;
    EXPECT_EQ(Utf8ToSjisExact(c.utf8, std::strlen(c.utf8), sj, c.cap, &n), c.ok) << c.utf8;
    if (c.ok) {
      EXPECT_EQ(n, Utf8ToSjis(c.utf8, std::strlen(c.utf8), sj, sizeof sj)) << c.utf8;
    }
  }
}

}  // namespace
}  // namespace qk

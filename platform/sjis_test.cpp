#include "platform/sjis.h"

#include <gtest/gtest.h>

#include <iconv.h>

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

// The compiled-in tables are glibc's CP932 in each direction on its own:
// decoding is iconv -f CP932, encoding iconv -t CP932 (which is also what
// the conversion recipe for library files uses).
class SjisAgainstIconv : public ::testing::Test {
 protected:
  void SetUp() override {
    decode_ = iconv_open("UTF-32LE", "CP932");
    encode_ = iconv_open("CP932", "UTF-32LE");
    ASSERT_NE(decode_, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(encode_, reinterpret_cast<iconv_t>(-1));
  }
  void TearDown() override {
    iconv_close(decode_);
    iconv_close(encode_);
  }
  // The bytes of in as exactly one unit of the other side, or 0.
  static uint32_t Convert(iconv_t cd, const void* in, size_t n, size_t unit) {
    char inbuf[4], outbuf[8]{};
    std::memcpy(inbuf, in, n);
    char* ip = inbuf;
    char* op = outbuf;
    size_t il = n, ol = sizeof outbuf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return 0;
    size_t got = sizeof outbuf - ol;
    const auto* b = reinterpret_cast<const uint8_t*>(outbuf);
    if (unit == 4) return got == 4 ? b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24 : 0;
    return got == 1 ? b[0] : got == 2 ? (b[0] << 8 | b[1]) : 0;
  }
  uint32_t IconvDecode(uint32_t code) {
    uint8_t in[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    return code > 0xFF ? Convert(decode_, in, 2, 4) : Convert(decode_, in + 1, 1, 4);
  }
  uint32_t IconvEncode(uint32_t u) { return Convert(encode_, &u, 4, 2); }
  iconv_t decode_, encode_;
};

TEST_F(SjisAgainstIconv, EveryCodeDecodesAsIconvDecodesIt) {
  int wrong = 0;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    uint32_t want = IconvDecode(code);
    uint32_t got = SjisToUnicode(static_cast<uint16_t>(code));
    if (got != want && ++wrong <= 10) ADD_FAILURE() << std::hex << "code " << code << ": " << got << " not " << want;
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(SjisAgainstIconv, EveryCharacterEncodesAsIconvEncodesIt) {
  int wrong = 0;
  for (uint32_t u = 0; u <= 0x10FFFF; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    uint32_t want = IconvEncode(u);
    uint32_t got = UnicodeToSjis(u);
    if (got != want && ++wrong <= 10) ADD_FAILURE() << std::hex << "U+" << u << ": " << got << " not " << want;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Sjis, DuplicatesEncodeToTheCodeIconvChooses) {
  // Where CP932 has two codes for a character (NEC and IBM rows), or a
  // character whose code decodes to its full-width twin.
  struct Case { char32_t u; uint16_t code; } cases[] = {
      {U'ⅰ', 0xFA40}, {U'纊', 0xFA5C}, {U'¬', 0x81CA}, {U'∵', 0x81E6},
      {U'Ⅰ', 0x8754}, {U'〜', 0x8160}, {U'−', 0x817C}, {U'¥', 0x5C},
  };
  for (const auto& c : cases) EXPECT_EQ(UnicodeToSjis(c.u), c.code) << std::hex << uint32_t(c.u);
}

}  // namespace
}  // namespace qk

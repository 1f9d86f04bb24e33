/*
 * Checks how one script line is sorted into an event, a line to skip or a bad line, and what an
 * event's fields then hold. The tests hand ParseScriptLine text with an explicit length, without
 * the LF, so no file is involved. Accepted and refused lines stand close to each limit, which
 * makes the tables the quickest place to see the ranges.
 */
#include "platform/headless/script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qk {
namespace {

// The length comes from the string, so a line needs no terminator of its own.
LineKind Parse(const std::string& line, ScriptEvent* ev, const char** why) {
  return ParseScriptLine(line.data(), line.size(), ev, why);
}

TEST(ScriptLine, Events) {
  ScriptEvent ev;
  const char* why;
  struct Good {
    const char* line;
    EventKind kind;
  } good[] = {
      {"key ESC", EventKind::Key},        {"  key\tF1 3", EventKind::Key},
      {"key 3Dh 9999", EventKind::Key},   {"shift down", EventKind::ShiftDown},
      {"shift up\r", EventKind::ShiftUp}, {"mouse 0 0", EventKind::Mouse},
      {"mouse 639 399 3", EventKind::Mouse}, {"type abc", EventKind::Type},
      {"wait 0", EventKind::Wait},        {"wait 30", EventKind::Wait},
      {"snap menu-1", EventKind::Snap},   {"snap a.b", EventKind::Snap},
  };
  for (const Good& g : good) {
    EXPECT_EQ(Parse(g.line, &ev, &why), LineKind::Event) << g.line << ": " << why;
    EXPECT_EQ(ev.kind, g.kind) << g.line;
  }
  ASSERT_EQ(Parse("key  F1   3 ", &ev, &why), LineKind::Event);
  EXPECT_STREQ(ev.keyWord, "F1");
  EXPECT_EQ(ev.count, 3);
  ASSERT_EQ(Parse("mouse 12 34", &ev, &why), LineKind::Event);
  EXPECT_EQ(ev.x, 12);
  EXPECT_EQ(ev.y, 34);
  // ev is reused from line to line, so a missing button field has to be stored as 0 and not left
  // as an earlier line set it.
  EXPECT_EQ(ev.buttons, 0);
  ASSERT_EQ(Parse("mouse 1 2 2", &ev, &why), LineKind::Event);
  EXPECT_EQ(ev.buttons, 2);
  ASSERT_EQ(Parse("wait 45", &ev, &why), LineKind::Event);
  EXPECT_EQ(ev.seconds, 45);
  ASSERT_EQ(Parse("snap menu\r", &ev, &why), LineKind::Event);
  EXPECT_STREQ(ev.name, "menu");
}

// A lone CR counts as empty, so blank lines of a CR LF file are skipped too.
TEST(ScriptLine, SkippedLines) {
  ScriptEvent ev;
  const char* why;
  for (const char* line : {"", "   ", "\t", "\r", "# key ESC", "  #comment", "#"})
    EXPECT_EQ(Parse(line, &ev, &why), LineKind::Skip) << '"' << line << '"';
}

// Together with the good lines this fixes the limits: a key count of 1 to 9999, x up to 639, y up
// to 399, buttons 0 to 3. Verbs are matched by case, and a snapshot name may contain a dot but not
// begin with one or hold a slash.
TEST(ScriptLine, LinesThatAreNoEvent) {
  ScriptEvent ev;
  const char* why;
  const char* bad[] = {
      "press ESC", "KEY ESC", "key", "key FOO", "key ESC 0", "key ESC 10000", "key ESC 2 3",
      "key ESC x", "shift", "shift sideways", "shift down now", "mouse", "mouse 1",
      "mouse 640 0", "mouse 0 400", "mouse -1 0", "mouse 1 2 4", "mouse 1 2 3 4", "mouse a b",
      "type", "type ", "wait", "wait -1", "wait 1.5", "wait 1000000", "wait 1 2", "snap",
      "snap a b", "snap ../x", "snap a/b", "snap .hidden", "snap .", "type \x01",
      "type \xff\xfe", "type \xf0\x9f\x98\x80",  // no Shift-JIS code for this emoji
  };
  for (const char* line : bad) {
    EXPECT_EQ(Parse(line, &ev, &why), LineKind::Bad) << '"' << line << '"';
    EXPECT_GT(std::strlen(why), 0u) << line;
  }
  // The longest name allowed is kSnapNameMax itself; one character more is refused. The type line
  // below exceeds kScriptLineMax by the five characters of "type ".
  EXPECT_EQ(Parse("snap " + std::string(kSnapNameMax, 'x'), &ev, &why), LineKind::Event);
  EXPECT_EQ(Parse("snap " + std::string(kSnapNameMax + 1, 'x'), &ev, &why), LineKind::Bad);
  EXPECT_EQ(Parse("type " + std::string(kScriptLineMax, 'x'), &ev, &why), LineKind::Bad);
}

TEST(ScriptLine, TypeTakesTheRestOfTheLineAsShiftJis) {
  ScriptEvent ev;
  const char* why;
  const char8_t* line = u8"type  日本ｶﾅ a\\～ ";
  ASSERT_EQ(Parse(reinterpret_cast<const char*>(line), &ev, &why), LineKind::Event) << why;
  // The one blank after "type" separates; everything after it is typed.
  const uint8_t want[] = {' ', 0x93, 0xFA, 0x96, 0x7B, 0xB6, 0xC5, ' ', 'a', 0x5C, 0x81, 0x60, ' '};
  ASSERT_EQ(ev.textLen, sizeof want);
  EXPECT_EQ(std::memcmp(ev.text, want, sizeof want), 0);
  // count is in characters, textLen in bytes: the three two-byte characters make 10 characters out
  // of 13 bytes.
  EXPECT_EQ(ev.count, 10);
  // Offset 1 is 93h, which leads a two-byte character; offset 5 is B6h, a single-byte katakana.
  EXPECT_EQ(TypedCharLength(ev.text, ev.textLen, 1), 2u);
  EXPECT_EQ(TypedCharLength(ev.text, ev.textLen, 5), 1u);
}

}  // namespace
}  // namespace qk

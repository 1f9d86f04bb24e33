/*
 * Byte strings recorded from terminals are fed to the parser, and the events that come out are
 * compared as one line of text. Parse drives the parser with a clock it makes up itself, so no
 * test sleeps, and Describe turns each event into a short word; the words are joined by single
 * spaces. The recordings run whole and cut into pieces, while the timing tests call the parser
 * directly with chosen millisecond values. A parser must be reset before its first byte.
 */
#include "platform/tty/tty_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qk {
namespace {

// The enum value indexes the table directly, so the names must stay in the order of PcKey. A key
// inserted there without a name here shifts every later name, and one past the end reads outside
// the array.
std::string KeyName(PcKey k) {
  static const char* const kNames[] = {
      "None", "Esc", "Ret", "BS", "Tab", "Up", "Down", "Left", "Right", "Home", "End", "Ins", "Del",
      "PgUp", "PgDn", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
      "Henkan", "Muhenkan", "Kp0", "Kp1", "Kp2", "Kp3", "Kp4", "Kp5", "Kp6", "Kp7", "Kp8", "Kp9",
      "KpDec", "KpEnter", "KpPlus", "KpMinus", "KpMul", "KpDiv", "KpEq", "KpComma"};
  return kNames[static_cast<int>(k)];
}

std::string Mods(uint8_t m) {
  std::string s;
  if (m & kModShift) s += "+S";
  if (m & kModAlt) s += "+A";
  if (m & kModCtrl) s += "+C";
  return s;
}

// Appended, not "literal" + std::to_string(...): GCC 12 at -O2 warns falsely
// there (-Wrestrict in char_traits.h, GCC bug 105651).
std::string Describe(const TtyEvent& e) {
  // A press gets no mark, so ordinary recordings stay short: F1 pressed, repeated and released
  // reads F1, F1* and F1^.
  std::string act = e.action == 3 ? "^" : e.action == 2 ? "*" : "";
  switch (e.kind) {
    case TtyEvKind::Key: return KeyName(e.key) + Mods(e.mods) + act;
    case TtyEvKind::Char: {
      std::string s = "'";
      if (e.ch < 0x80) s += static_cast<char>(e.ch);
      else s.append("U+").append(std::to_string(e.ch));
      s += "'";
      // Printed as one byte, which suits the ASCII values in the recordings: 49:33 with modifier 2
      // becomes '1'/!+Sk, 33 being the exclamation mark.
      if (e.shifted) s.append("/").push_back(static_cast<char>(e.shifted));
      return s + Mods(e.mods) + act + (e.kitty ? "k" : "");
    }
    case TtyEvKind::Shift: return std::string("Shift") + act;
    case TtyEvKind::Mouse:
      return std::string("M").append(std::to_string(e.button)).append("@").append(std::to_string(e.x))
          .append(",").append(std::to_string(e.y)).append(e.pressed ? "P" : "R");
    case TtyEvKind::KittyFlags: return "Kitty" + std::to_string(e.value);
    case TtyEvKind::DeviceAttributes: return "DA";
    case TtyEvKind::CellSize: return "Cell" + std::to_string(e.value) + "x" + std::to_string(e.value2);
    case TtyEvKind::ModeReport: return "Mode" + std::to_string(e.value) + "=" + std::to_string(e.value2);
    default: return "?";
  }
}

// Feeds bytes in pieces of `piece` bytes (0: all at once), piece k arriving
// at k ms, then lets the ESC time-out pass.
std::string Parse(const std::string& bytes, size_t piece = 0) {
  TtyParser p;
  TtyParserReset(p);
  std::string out;
  TtyEvent e;
  int64_t t = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The clock moves 1 ms before each piece and the time-out is polled there, so an ESC cut off
    // from the rest of its sequence is shown not to turn into the ESC key too early.
    if (piece && i % piece == 0) {
      ++t;
      if (TtyParserTimeout(p, t, &e)) out += Describe(e) + " ";
    }
    if (TtyParseByte(p, static_cast<uint8_t>(bytes[i]), t, &e)) out += Describe(e) + " ";
  }
  // The last byte came at t, so exactly kEscTimeoutMs has passed: enough for a lone ESC, far short
  // of kStaleSequenceMs.
  if (TtyParserTimeout(p, t + kEscTimeoutMs, &e)) out += Describe(e) + " ";
  if (!out.empty()) out.pop_back();
  return out;
}

// The events text must match Parse's output exactly, spaces included; what only labels a failure.
struct Recorded {
  const char* what;
  std::string bytes;
  const char* events;
};

const std::vector<Recorded>& Recordings() {
  // A literal is split where a hex digit follows an escape, as in Alt+digit: \x1b1 would be read
  // as one escape. The strings are built from C literals, so a NUL byte would end a recording
  // early.
  static const std::vector<Recorded> r = {
      // xterm
      {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "Up Down Right Left"},
      {"xterm application cursor", "\x1bOA\x1bOD", "Up Left"},
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "F1 F2 F3 F4"},
      {"xterm F5-F12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", "F5 F6 F10 F11 F12"},
      {"xterm SHIFT+F1, SHIFT+F5", "\x1b[1;2P\x1b[15;2~", "F1+S F5+S"},
      {"xterm home insert", "\x1b[H\x1b[2~\x1b[1~", "Home Ins Home"},
      {"xterm keypad, application mode", "\x1bOq\x1bOp\x1bOn\x1bOk\x1bOm\x1bOM\x1bOX\x1bOl",
       "Kp1 Kp0 KpDec KpPlus KpMinus KpEnter KpEq KpComma"},
      {"text and controls", "a;Z\r\x7f\x08\t\x03", "'a' ';' 'Z' Ret BS BS Tab '\x03'"},
      {"UTF-8 text", "\xe3\x81\x82\xc3\xa9", "'U+12354' 'U+233'"},
      {"Alt+digit", "\x1b" "1\x1b=", "'1'+A '='+A"},
      {"SHIFT+Tab", "\x1b[Z", "Tab+S"},
      {"SGR mouse", "\x1b[<35;10;5M\x1b[<0;11;6M\x1b[<0;11;6m", "M35@10,5P M0@11,6P M0@11,6R"},
      // rxvt and the Linux console
      {"rxvt SHIFT+F3, SHIFT+F10", "\x1b[25~\x1b[34~", "F3+S F10+S"},
      {"linux console F1, F5", "\x1b[[A\x1b[[E", "F1 F5"},
      // tmux (TERM=screen / tmux-256color)
      {"tmux home end", "\x1b[1~\x1b[4~", "Home End"},
      {"tmux SHIFT+F2", "\x1b[1;2Q", "F2+S"},
      // kitty protocol, flags 15
      {"kitty shift press, key, release", "\x1b[57441;2u\x1b[49:33;2u\x1b[49:33;2:3u\x1b[57441;1:3u",
       "Shift '1'/!+Sk '1'/!+S^k Shift^"},
      {"kitty letter, ESC, Enter", "\x1b[97u\x1b[27u\x1b[13u\x1b[127u", "'a'k Esc Ret BS"},
      {"kitty keypad", "\x1b[57400u\x1b[57415u\x1b[57416u\x1b[57409u\x1b[57424u", "Kp1 KpEq KpComma KpDec Kp1"},
      {"kitty F1 with event type", "\x1b[1;1:1P\x1b[1;1:3P", "F1 F1^"},
      {"kitty ctrl+c", "\x1b[99;5u", "'c'+Ck"},
      // answers to the start-up queries
      {"kitty answers", "\x1b[?0u\x1b[6;16;8t\x1b[?1016;2$y\x1b[?62;22c", "Kitty0 Cell16x8 Mode1016=2 DA"},
      {"plain terminal answers", "\x1b[?1;2c", "DA"},
  };
  return r;
}

TEST(TtyParse, RecordedSequencesWholeAndSplitAtEveryByte) {
  for (const Recorded& r : Recordings()) {
    EXPECT_EQ(Parse(r.bytes), r.events) << r.what;
    // Pieces of one byte cut at every position; the larger sizes move the cuts about, so that some
    // bytes of a sequence arrive together and others apart.
    for (size_t piece : {1u, 2u, 3u, 5u}) EXPECT_EQ(Parse(r.bytes, piece), r.events) << r.what << " in pieces of " << piece;
  }
}

TEST(TtyParse, LoneEscIsTheEscKeyOnceTheTimeOutPasses) {
  TtyParser p;
  TtyParserReset(p);
  TtyEvent e;
  EXPECT_FALSE(TtyParseByte(p, 0x1B, 100, &e));
  // ESC came at 100 and it is now 110, so 15 of the 25 ms are left.
  EXPECT_EQ(TtyParserDeadline(p, 110), kEscTimeoutMs - 10);
  EXPECT_FALSE(TtyParserTimeout(p, 100 + kEscTimeoutMs - 1, &e));
  ASSERT_TRUE(TtyParserTimeout(p, 100 + kEscTimeoutMs, &e));
  EXPECT_EQ(Describe(e), "Esc");
  EXPECT_EQ(TtyParserDeadline(p, 200), -1);
  // A sequence split inside the time-out stays a sequence.
  EXPECT_FALSE(TtyParseByte(p, 0x1B, 300, &e));
  EXPECT_FALSE(TtyParserTimeout(p, 310, &e));
  EXPECT_FALSE(TtyParseByte(p, '[', 315, &e));
  // The three bytes span 30 ms, more than the time-out, but each gap is only 15 ms: the wait
  // counts from the latest byte.
  ASSERT_TRUE(TtyParseByte(p, 'B', 330, &e));
  EXPECT_EQ(Describe(e), "Down");
}

TEST(TtyParse, EscapesInARowAndBrokenSequences) {
  // Parse ends with a single time-out, which gives at most one event, so the first Esc has to come
  // out when the second ESC byte is fed.
  EXPECT_EQ(Parse("\x1b\x1b"), "Esc Esc");
  EXPECT_EQ(Parse("\x1b\x1b[A"), "Esc Up");
  // A new ESC inside a sequence abandons it.
  EXPECT_EQ(Parse("\x1b[1;\x1b[B"), "Down");
  // Unknown finals, over-long parameters and stray UTF-8 bytes are dropped.
  EXPECT_EQ(Parse("\x1b[99q" "x"), "'x'");
  // 200 digits overflow the 48-byte buffer, yet the sequence must still be followed to its final
  // ~, or digits would leak out as typed text.
  EXPECT_EQ(Parse("\x1b[" + std::string(200, '1') + "~" "y"), "'y'");
  // 0x80 continues nothing, and E3 81 lacks its third byte. The z that interrupts it must survive
  // as a character.
  EXPECT_EQ(Parse("\x80\xe3\x81" "z"), "'z'");
}

TEST(TtyParse, StaleHalfSequenceIsDropped) {
  TtyParser p;
  TtyParserReset(p);
  TtyEvent e;
  TtyParseByte(p, 0x1B, 0, &e);
  TtyParseByte(p, '[', 1, &e);
  TtyParseByte(p, '1', 2, &e);
  EXPECT_FALSE(TtyParserTimeout(p, 2 + kStaleSequenceMs, &e));
  // The time-out returns false whether it dropped something or not, so the state is checked as
  // well. Had the sequence lived on, the A below would have ended it instead of being typed.
  EXPECT_EQ(p.state, TtyParser::Ground);
  ASSERT_TRUE(TtyParseByte(p, 'A', 600, &e));
  EXPECT_EQ(Describe(e), "'A'");
}

}  // namespace
}  // namespace qk

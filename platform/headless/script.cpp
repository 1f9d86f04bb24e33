/*
 * Turns one line of script text into one ScriptEvent, without reading input or touching the
 * machine. ParseScriptLine splits the line at its blanks, picks a branch by the first word, checks
 * the arguments and fills the fields that kind of event uses; the others keep what an earlier line
 * left. A refused line can leave the event half filled, so it counts only after LineKind::Event.
 * Typed text is stored as Shift-JIS bytes, which TypedCharLength later cuts back into characters.
 */
#include "platform/headless/script.h"

#include <cstring>

#include "platform/keys.h"
#include "platform/sjis.h"

namespace qk {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct Words {
  const char* at[5];
  size_t len[5];
  int n;          // words found, at most 5 (more count as 5)
  size_t restOf1; // offset of what follows the first word and one blank
};

Words Split(const char* s, size_t len) {
  Words w{};
  size_t i = 0;
  while (i < len) {
    while (i < len && IsBlank(s[i])) ++i;
    if (i == len) break;
    size_t start = i;
    while (i < len && !IsBlank(s[i])) ++i;
    if (w.n < 5) {
      w.at[w.n] = s + start;
      w.len[w.n] = i - start;
      // A single blank is dropped, so further ones belong to a typed text: "type  a" gives 5 and
      // the text " a". With nothing after the word the offset is len.
      if (w.n == 0) w.restOf1 = i < len ? i + 1 : i;
    }
    ++w.n;
  }
  return w;
}

bool Is(const char* s, size_t len, const char* word) {
  return std::strlen(word) == len && std::memcmp(s, word, len) == 0;
}

// A decimal number from lo to hi, digits only.
bool Number(const char* s, size_t len, int lo, int hi, int* out) {
  // Nine digits stay below 1,000,000,000, so v cannot overflow an int; leading zeros count towards
  // the nine.
  if (len == 0 || len > 9) return false;
  int v = 0;
  for (size_t i = 0; i < len; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

LineKind Bad(const char** reason, const char* why) {
  *reason = why;
  return LineKind::Bad;
}

LineKind ParseType(const char* text, size_t len, ScriptEvent* ev, const char** reason) {
  if (len == 0) return Bad(reason, "type needs a text");
  const char8_t* s = reinterpret_cast<const char8_t*>(text);
  size_t i = 0;
  ev->textLen = 0;
  ev->count = 0;
  while (i < len) {
    uint32_t u = Utf8Next(s, len, i);
    // Control codes and DEL are refused along with characters that have no Shift-JIS code, so a
    // tab inside the text is an error.
    uint16_t c = u < 0x20 || u == 0x7F ? 0 : UnicodeToSjis(u);
    if (c == 0) return Bad(reason, "a character that cannot be typed");
    // A code of 93FAh is stored as 93h, FAh but adds one to count, which the backend takes as the
    // number of delivery steps.
    if (c > 0xFF) ev->text[ev->textLen++] = static_cast<uint8_t>(c >> 8);
    ev->text[ev->textLen++] = static_cast<uint8_t>(c);
    ++ev->count;
  }
  return LineKind::Event;
}

LineKind ParseSnapName(const char* s, size_t len, ScriptEvent* ev, const char** reason) {
  if (len > kSnapNameMax) return Bad(reason, "snapshot name too long");
  if (s[0] == '.') return Bad(reason, "a snapshot name must not start with \".\"");
  for (size_t i = 0; i < len; ++i) {
    if (s[i] == '/') return Bad(reason, "a snapshot name must not hold \"/\"");
    if (static_cast<unsigned char>(s[i]) < 0x20) return Bad(reason, "a control character in the snapshot name");
  }
  std::memcpy(ev->name, s, len);
  ev->name[len] = '\0';
  return LineKind::Event;
}

}  // namespace

LineKind ParseScriptLine(const char* line, size_t len, ScriptEvent* ev, const char** reason) {
  *reason = "";
  // Dropped before the length test, so the CR does not use up one of the 4096 bytes.
  if (len > 0 && line[len - 1] == '\r') --len;
  if (len > kScriptLineMax) return Bad(reason, "line too long");
  Words w = Split(line, len);
  if (w.n == 0 || w.at[0][0] == '#') return LineKind::Skip;
  const char* k = w.at[0];
  size_t kl = w.len[0];
  // One delivery step unless a key's count or the length of a typed text replaces it below.
  ev->count = 1;
  if (Is(k, kl, "key")) {
    if (w.n < 2 || w.n > 3) return Bad(reason, "key takes a key and a count");
    if (!IsKeyWord(w.at[1], w.len[1])) return Bad(reason, "no such key");
    if (w.n == 3 && !Number(w.at[2], w.len[2], 1, 9999, &ev->count)) return Bad(reason, "the count must be 1 to 9999");
    ev->kind = EventKind::Key;
    std::memcpy(ev->keyWord, w.at[1], w.len[1]);  // a key word is at most 8 bytes
    ev->keyWord[w.len[1]] = '\0';
    return LineKind::Event;
  }
  if (Is(k, kl, "shift")) {
    if (w.n == 2 && Is(w.at[1], w.len[1], "down")) { ev->kind = EventKind::ShiftDown; return LineKind::Event; }
    if (w.n == 2 && Is(w.at[1], w.len[1], "up")) { ev->kind = EventKind::ShiftUp; return LineKind::Event; }
    return Bad(reason, "shift takes down or up");
  }
  if (Is(k, kl, "mouse")) {
    if (w.n < 3 || w.n > 4) return Bad(reason, "mouse takes X, Y and buttons");
    // The event is reused from line to line, so without this a line with no third number would
    // keep the buttons of an earlier one.
    ev->buttons = 0;
    if (!Number(w.at[1], w.len[1], 0, 639, &ev->x) || !Number(w.at[2], w.len[2], 0, 399, &ev->y))
      return Bad(reason, "the pointer must be within 0..639, 0..399");
    if (w.n == 4 && !Number(w.at[3], w.len[3], 0, 3, &ev->buttons)) return Bad(reason, "buttons must be 0 to 3");
    ev->kind = EventKind::Mouse;
    return LineKind::Event;
  }
  if (Is(k, kl, "type")) {
    ev->kind = EventKind::Type;
    return ParseType(line + w.restOf1, len - w.restOf1, ev, reason);
  }
  if (Is(k, kl, "wait")) {
    if (w.n != 2 || !Number(w.at[1], w.len[1], 0, 999999, &ev->seconds))
      return Bad(reason, "wait takes seconds, 0 to 999999");
    ev->kind = EventKind::Wait;
    return LineKind::Event;
  }
  if (Is(k, kl, "snap")) {
    if (w.n != 2) return Bad(reason, "snap takes one name");
    ev->kind = EventKind::Snap;
    return ParseSnapName(w.at[1], w.len[1], ev, reason);
  }
  return Bad(reason, "not an event");
}

// Needs i < len. A lead byte in the last place counts as 1, so the caller does not step past the
// text.
size_t TypedCharLength(const uint8_t* text, size_t len, size_t i) {
  return IsSjisLead(text[i]) && i + 1 < len ? 2 : 1;
}

}  // namespace qk

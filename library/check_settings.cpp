// Setting lines: what the parser takes from each, by the places it finds
// the fields at.
#include "core/bytes.h"
#include "core/program.h"
#include "library/check_run.h"
#include "library/setting_lines.h"

namespace qk {

namespace {

// Reads each indexed setting line the way the parser does and reports what it would drop or
// misread. LocateSettingFields gives the offsets of the fields within the line, negative for a
// missing one, and CheckSettings hands the found ones to the attribute, colour or layout check by
// setting number. It also remembers the last usable line of each number to find settings that a
// later line overrides.
bool Digit(uint8_t b) { return b >= '0' && b <= '9'; }
// Capital letters only, so 'a' to 'f' are reported as well.
bool HexDigit(uint8_t b) { return Digit(b) || (b >= 'A' && b <= 'F'); }

const char* const kFlagNames[3] = {"underline", "reverse", "blink"};
constexpr char kFlagLetters[3] = {'U', 'R', 'B'};

// f points at four bytes, the colour digit and then the three flags. "9ur_" gives three findings:
// the 9, the 'u' and the 'r'; the '_' is simply off.
void CheckAttribute(CheckRun& r, const CheckLine& l, int number, const uint8_t* f) {
  if (f[0] < '0' || f[0] > '7')
    Report(r, l.number, Fmt("#%02d: the colour digit '%c' is not 0 to 7 and reads as 2 (red)", number, f[0]));
  for (int k = 0; k < 3; ++k) {
    const uint8_t b = f[1 + k];
    // Any other character is "off"; a letter that looks like a flag in the
    // wrong place, or in lower case, is read as off too.
    const bool looksOn = b == 'U' || b == 'R' || b == 'B' || b == 'u' || b == 'r' || b == 'b';
    if (looksOn && b != kFlagLetters[k])
      Report(r, l.number, Fmt("#%02d: '%c' in the %s place leaves %s off (only '%c' turns it on, '_' is off)",
                              number, b, kFlagNames[k], kFlagNames[k], kFlagLetters[k]));
  }
}

void CheckColour(CheckRun& r, const CheckLine& l, int number, const uint8_t* f) {
  for (int k = 0; k < 3; ++k)
    if (!HexDigit(f[k])) {
      // Stops at the first bad digit. The precision in "%.3s" is needed because the field is
      // followed by the rest of the line, not by a terminator.
      Report(r, l.number, Fmt("#%02d: the colour field \"%.3s\" holds '%c', which reads as %d (hex digits are 0-9 "
                              "and A-F)", number, reinterpret_cast<const char*>(f), f[k], ColourLevel(f[k])));
      return;
    }
}

void CheckLayout(CheckRun& r, const CheckLine& l, int number, const uint8_t* v) {
  // Worked out before the digit test, since the message quotes what the bad text reads as.
  const int value = TwoDigits(v[0], v[1]);
  if (!Digit(v[0]) || !Digit(v[1])) {
    Report(r, l.number, Fmt("#%02d: the value \"%.2s\" is not two digits and reads as %d", number,
                            reinterpret_cast<const char*>(v), value));
    return;
  }
  if (number == 52 && value > 79)
    Report(r, l.number, Fmt("#52: title column %d is above 79: it is taken as 79, which leaves no room for titles",
                            value));
}

}  // namespace

void CheckSettings(CheckRun& r) {
  const Library& lib = r.p.lib;
  // Line number of the last usable line for each setting, 0 for none. Two digits reach 99 at most,
  // hence 100 entries.
  uint32_t seen[100] = {};
  int seenFields[100] = {};
  for (const CheckLine& l : r.lines) {
    if (l.kind != LineKind::Setting || !l.indexed) continue;
    const uint8_t* t = lib.image + l.start;
    const SettingFields f = LocateSettingFields(t, l.textLen);
    // A "#" without a digit after it is read as a comment would be: nothing.
    if (l.textLen < 2 || !Digit(t[1])) continue;
    if (f.number < 0 || !Digit(t[2])) {
      Report(r, l.number, "a setting number has two digits (#05, not #5): this line sets nothing");
      continue;
    }
    const int number = f.number;
    int fields = 1;
    if (number >= kElements && (number < 50 || number > 56)) {
      Report(r, l.number, Fmt("#%02d is no setting (00 to 11 and 50 to 56 are): the line is ignored", number));
      continue;
    }
    if (number < kElements) {
      if (f.attr < 0) {
        Report(r, l.number, Fmt("#%02d has no attribute field (such as 7___): the line changes nothing", number));
        continue;
      }
      CheckAttribute(r, l, number, t + f.attr);
      int found = 0;
      for (int c = 0; c < f.colourWanted; ++c)
        if (f.colour[c] >= 0) {
          ++found;
          CheckColour(r, l, number, t + f.colour[c]);
        }
      if (found < f.colourWanted)
        Report(r, l.number, Fmt("#%02d has %d of its %d colour fields: the missing ones keep their defaults and "
                                "cannot be customised", number, found, f.colourWanted));
      // The attribute counts as one field, so an attribute with two colours makes 3.
      fields = 1 + found;
    } else if (f.value < 0) {
      Report(r, l.number, Fmt("#%02d has no value (two digits): the setting keeps its default", number));
      continue;
    } else {
      CheckLayout(r, l, number, t + f.value);
    }
    // A later line with all the fields of the earlier one leaves it nothing.
    if (seen[number] != 0 && fields >= seenFields[number])
      Report(r, seen[number], Fmt("#%02d is set again at line %u: this line has no effect", number, l.number));
    // Lines skipped above never get here, so a faulty line hides no earlier one. An earlier line
    // with 3 fields is not reported for a later one with 2, as its extra colour may still count,
    // but the later line becomes the one to compare with next.
    seen[number] = l.number;
    seenFields[number] = fields;
  }
}

}  // namespace qk

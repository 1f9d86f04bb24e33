// Setting lines: text attributes, palette entries and layout values.
#include "library/setting_lines.h"

#include "core/bytes.h"
#include "core/program.h"

namespace qk {

namespace {

constexpr const char* kDefaultAttr[kElements] = {"5_R_", "7_R_", "6___", "6___", "5___", "7___",
                                                 "6UR_", "7U__", "7___", "5___", "5_R_", "6_R_"};
constexpr const char* kDefaultPalette[16] = {"000", "707", "C0C", "606", "B0B", "888", "BBB", "006",
                                             "BBB", "0F0", "AAA", "EEE", "707", "C0C", "808", "D0D"};

constexpr int kAttrWidth = 4;
constexpr int kColourWidth = 3;

uint8_t AttributeOf(const uint8_t* f) {
  const int colour = (f[0] >= '0' && f[0] <= '7') ? f[0] - '0' : 2;
  int a = colour * 32 + 1;
  if (f[1] == 'U') a += 8;
  if (f[2] == 'R') a += 4;
  if (f[3] == 'B') a += 2;
  return static_cast<uint8_t>(a);
}

// One hexadecimal place as the files hold it; the palette hardware keeps
// four bits of each level, so that is what is stored.
uint8_t Level(uint8_t b) {
  return static_cast<uint8_t>((b <= 0x40 ? b - 0x30 : b - 0x37) & 0x0F);
}

PaletteEntry ColourOf(const uint8_t* f) { return {Level(f[0]), Level(f[1]), Level(f[2])}; }

int SkipGap(const uint8_t* t, int i, int len) {
  while (i < len && (t[i] == ' ' || t[i] == '\t')) ++i;
  return i;
}

// Reads an element line's fields at the places the parser found them. A
// missing field keeps the element's current value.
void ReadElementFields(Settings& s, int element, const uint8_t* t, const SettingFields& f, SettingPosition* pos) {
  s.attr[element] = AttributeOf(t + f.attr);
  if (pos) pos->attrOffset = static_cast<uint8_t>(f.attr);
  int found = 0;
  for (int c = 0; c < f.colourWanted; ++c) {
    if (f.colour[c] < 0) break;
    s.palette[kColourEntries[element][c]] = ColourOf(t + f.colour[c]);
    if (pos) pos->colourOffset[c] = static_cast<uint8_t>(f.colour[c]);
    ++found;
  }
  if (pos) pos->colourFields = static_cast<uint8_t>(found);
}

void ApplyLayout(Program& p, int number, uint8_t value) {
  Settings& s = p.settings;
  switch (number) {
    case 50: s.colourMode = value; break;
    case 51:
      s.clockRow = value;
      if (value == 0) s.dateRow = s.timeRow = 0;
      break;
    case 52: {
      // The title area must stay inside the 80-column row: a column past 79
      // is taken as 79, which leaves no room for a title at all.
      const uint16_t col = value > 79 ? 79 : value;
      s.titleColumn = col;
      s.titleWidth = static_cast<int16_t>(79 - col);
      break;
    }
    case 53:
      s.idleLimit = static_cast<uint16_t>(value * 10);
      p.clock.idleLimit = s.idleLimit;
      break;
    case 54: s.echoLine = value; break;
    case 55: s.clearLine = value; break;
    case 56: s.mouseUse = value; break;
    default: break;
  }
}

}  // namespace

void SettingsDefaults(Settings& s) {
  for (int e = 0; e < kElements; ++e) {
    s.attr[e] = AttributeOf(reinterpret_cast<const uint8_t*>(kDefaultAttr[e]));
    s.pos[e] = SettingPosition{};
  }
  for (int c = 0; c < 16; ++c) s.palette[c] = ColourOf(reinterpret_cast<const uint8_t*>(kDefaultPalette[c]));
  s.colourMode = 1;
  s.clockRow = 99;
  s.titleColumn = 10;
  s.titleWidth = 69;
  s.idleLimit = 0;
  s.echoLine = 1;
  s.clearLine = 1;
  s.mouseUse = 1;
  s.dateCol = 57;
  s.dateRow = 1;
  s.timeCol = 71;
  s.timeRow = 1;
}

SettingFields LocateSettingFields(const uint8_t* t, int len) {
  SettingFields f{-1, -1, {-1, -1}, 0, -1};
  if (len < 3) return f;
  f.number = TwoDigits(t[1], t[2]);
  int i = SkipGap(t, 3, len);
  if (f.number < kElements) {
    // Only fields that stand whole on the line are read.
    if (i + kAttrWidth > len) return f;
    f.attr = i;
    i += kAttrWidth;
    f.colourWanted = ColourFieldCount(f.number);
    for (int c = 0; c < f.colourWanted; ++c) {
      i = SkipGap(t, i, len);
      if (i + kColourWidth > len) break;
      f.colour[c] = i;
      i += kColourWidth;
    }
  } else if (f.number >= 50 && f.number <= 56 && i + 2 <= len) {
    f.value = i;
  }
  return f;
}

uint8_t ColourLevel(uint8_t b) { return Level(b); }

uint8_t AttributeField(const uint8_t* field) { return AttributeOf(field); }

void ParseSettingLine(Program& p, const uint8_t* line, int lineLen, uint16_t pos) {
  // lineLen is the line's text without CR LF as it stands in the buffer;
  // nothing at or past it belongs to this line.
  const SettingFields f = LocateSettingFields(line, lineLen);
  if (f.number < 0) return;
  if (f.number < kElements) {
    // A line without its attribute field records nothing.
    if (f.attr < 0) return;
    SettingPosition rec{};
    ReadElementFields(p.settings, f.number, line, f, &rec);
    rec.present = true;
    rec.linePos = pos;
    rec.length = static_cast<uint16_t>(lineLen);
    p.settings.pos[f.number] = rec;
    return;
  }
  if (f.value < 0) return;  // no value (or no layout line): the value stays
  ApplyLayout(p, f.number, TwoDigits(line[f.value], line[f.value + 1]));
}

void RereadElementLine(Program& p, uint16_t posAfterHash) {
  if (posAfterHash == 0) return;
  const Library& lib = p.lib;
  const uint32_t limit = DataEnd(lib);
  const uint32_t start = posAfterHash - 1u;
  if (start >= limit) return;
  // The line's text ends where the index pass saw it end: at its CR, LF or
  // end mark, the end of the data, or after the 128 bytes a line keeps.
  int len = 0;
  while (start + len < limit && len < kLineBuf) {
    const uint8_t b = lib.image[start + len];
    if (b == kCR || b == kLF || b == kEndMark) break;
    ++len;
  }
  const uint8_t* t = lib.image + start;
  const SettingFields f = LocateSettingFields(t, len);
  // Layout values change only at start.
  if (f.number < 0 || f.number >= kElements || f.attr < 0) return;
  ReadElementFields(p.settings, f.number, t, f, nullptr);
}

}  // namespace qk

// Setting lines: parsing, re-reading an element line, defaults.
#pragma once
#include <cstdint>

namespace qk {

struct Program;
struct Settings;

// Where the parser finds a setting line's number and fields, as offsets from
// its '#' (-1 when absent): the parse, the re-read and the library check
// all read a line through this.
struct SettingFields {
  int number;        // -1 when the line is too short to hold one
  int attr;          // element lines
  int colour[2];
  int colourWanted;  // colour fields the element has
  int value;         // layout lines 50 to 56
};
SettingFields LocateSettingFields(const uint8_t* line, int lineLen);
// A colour field's place as the palette takes it (0 to 15).
uint8_t ColourLevel(uint8_t b);
// The text attribute byte of a four-character attribute field.
uint8_t AttributeField(const uint8_t* field);

void SettingsDefaults(Settings& s);
void ParseSettingLine(Program& p, const uint8_t* line, int lineLen, uint16_t pos);
void RereadElementLine(Program& p, uint16_t posAfterHash);

}  // namespace qk

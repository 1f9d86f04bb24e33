// Setting lines: parsing, re-reading an element line, defaults.
#pragma once
#include <cstdint>

namespace qk {

struct Program;
struct Settings;

void SettingsDefaults(Settings& s);
void ParseSettingLine(Program& p, const uint8_t* line, int lineLen, uint16_t pos);
void RereadElementLine(Program& p, uint16_t posAfterHash);
// A two-digit number as files hold it.
uint8_t TwoDigits(uint8_t a, uint8_t b);

}  // namespace qk

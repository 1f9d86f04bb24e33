// Setting lines: parsing, re-reading an element line, defaults.
#pragma once
#include <cstdint>

namespace qk {

struct Program;
struct Settings;

void SettingsDefaults(Settings& s);
void ParseSettingLine(Program& p, const uint8_t* line, int lineLen, uint16_t pos);
void RereadElementLine(Program& p, uint16_t posAfterHash);

}  // namespace qk

// Placeholder definitions; each is replaced by the real one.
#include "library/setting_lines.h"
#include "app/program.h"

namespace qk {

void SettingsDefaults(Settings&) {}
void ParseSettingLine(Program&, const uint8_t*, int, uint16_t) {}
void RereadElementLine(Program&, uint16_t) {}
uint8_t TwoDigits(uint8_t, uint8_t) { return {}; }

}  // namespace qk

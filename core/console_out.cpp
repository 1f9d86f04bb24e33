/*
 * Both overloads hand DosPutString an explicit byte count; the char form measures its text up to
 * the NUL.
 */
#include "core/console_out.h"

#include <cstring>

#include "core/program.h"

namespace qk {

void ConsoleText(Program& p, const uint8_t* s, int len) { DosPutString(p.m, s, len); }

void ConsoleText(Program& p, const char* ascii) {
  DosPutString(p.m, reinterpret_cast<const uint8_t*>(ascii), static_cast<int>(std::strlen(ascii)));
}

}  // namespace qk

// Console text through DOS 09h: the one way the program writes to the
// console, for Shift-JIS texts, raw bytes and the sequences of
// core/console_seq.h.
#pragma once
#include <cstdint>

#include "core/console_seq.h"
#include "platform/sjis.h"

namespace qk {

struct Program;

void ConsoleText(Program& p, const uint8_t* s, int len);
void ConsoleText(Program& p, const char* ascii);
template <size_t N>
void ConsoleText(Program& p, const SjisText<N>& t) { ConsoleText(p, t.bytes, static_cast<int>(t.len)); }

}  // namespace qk

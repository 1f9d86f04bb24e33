// Where a place in a POSIX shell command line stands: unquoted, inside
// double quotes or inside single quotes, with quoting started afresh inside
// every $(...), $((...)) and `...`, and ${...} taking the quoting of where
// it stands. The batch processor reads the text it hands to sh through
// this, so that a value it refers to lands as one word wherever it is.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qk {

enum class ShellQuoting : uint8_t { None, Double, Single };

inline constexpr int kShellNesting = 32;

struct ShellContext {
  uint8_t frame[kShellNesting];    // what each level is (shell_context.cpp)
  uint16_t parens[kShellNesting];  // open "(" inside a $( level
  int depth;                       // levels in use; deeper ones are counted only
  bool escaped;                    // a "\" waits for the byte it escapes
  bool dollar;                     // an unescaped "$" was the last byte
};

void ShellContextStart(ShellContext& c);
// The shell text goes on with these bytes.
void ShellContextFeed(ShellContext& c, const char* s, size_t n);
// How a word placed here is quoted.
ShellQuoting ShellContextQuoting(const ShellContext& c);

}  // namespace qk

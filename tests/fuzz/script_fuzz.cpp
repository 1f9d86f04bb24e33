// The headless event script's line parser over any bytes.
#include <memory>

#include "platform/headless/script.h"
#include "tests/fuzz/fuzz_support.h"

// Splits the input at newlines and parses each piece into one reused event. Typed text is then
// walked character by character, which ends only if no length is zero.
QK_FUZZ_ENTRY(Script) {
  using namespace qk;
  static ScriptEvent* ev = new ScriptEvent();
  size_t start = 0;
  // Running on to i == size also parses a last line without a newline.
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != '\n') continue;
    const char* reason = nullptr;
    LineKind k = ParseScriptLine(reinterpret_cast<const char*>(data + start), i - start, ev, &reason);
    if (k == LineKind::Event) {
      fuzz::Require(ev->textLen <= sizeof ev->text, "typed text within its buffer");
      if (ev->kind == EventKind::Type) {
        for (size_t at = 0; at < ev->textLen;) at += TypedCharLength(ev->text, ev->textLen, at);
      }
    }
    start = i + 1;
  }
  return 0;
}

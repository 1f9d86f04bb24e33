// The terminal's key-sequence parser and the input mapping behind it over
// any bytes, with time passing between bytes so the ESC time-out and the
// stale-sequence rule run too. Input: pairs of (byte, gap); a gap byte of
// 0 to 255 is that many milliseconds.
#include "platform/tty/tty_input.h"
#include "platform/tty/tty_parse.h"
#include "tests/fuzz/fuzz_support.h"

QK_FUZZ_ENTRY(Tty) {
  using namespace qk;
  for (PcLayout layout : {PcLayout::Us, PcLayout::Jp}) {
    TtyParser parser;
    TtyParserReset(parser);
    TtyInput in;
    TtyInputInit(in, layout);
    int64_t now = 1000;
    for (size_t i = 0; i < size; i += 2) {
      TtyEvent e{};
      ModelInputs out{};
      if (TtyParseByte(parser, data[i], now, &e)) TtyInputEvent(in, e, now, out);
      fuzz::Require(parser.len >= 0 && parser.len <= static_cast<int>(sizeof parser.buf), "sequence within its buffer");
      fuzz::Require(out.n >= 0 && out.n <= 8, "model inputs within their array");
      now += i + 1 < size ? data[i + 1] : 0;
      int d = TtyParserDeadline(parser, now);
      if (d == 0 || (d > 0 && i + 1 < size && data[i + 1] > 200)) {
        now += d;
        ModelInputs out2{};
        if (TtyParserTimeout(parser, now, &e)) TtyInputEvent(in, e, now, out2);
      }
      ModelInputs out3{};
      TtyInputTick(in, now, out3);
      fuzz::Require(out3.n >= 0 && out3.n <= 8, "model inputs within their array");
    }
  }
  return 0;
}

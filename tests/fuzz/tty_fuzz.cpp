// The terminal's key-sequence parser and the input mapping behind it over
// any bytes, with time passing between bytes so the ESC time-out and the
// stale-sequence rule run too; what they give is handed to a machine the
// way the terminal display does, by a program that takes a key when the
// gap is odd. Input: pairs of (byte, gap); a gap byte of 0 to 255 is that
// many milliseconds.
#include <deque>
#include <memory>

#include "platform/deliver.h"
#include "platform/machine.h"
#include "platform/tty/tty_input.h"
#include "platform/tty/tty_parse.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Keys reach the program one at a time and in the order they were queued;
// only a full queue drops any (the newest).
struct Handover {
  qk::KeyDelivery d;
  std::deque<qk::KeyCode> queued;

  void Add(const qk::ModelInputs& in) {
    for (int i = 0; i < in.n; ++i)
      if (in.item[i].kind == qk::ModelInput::Key && qk::DeliveryRoom(d) > i) queued.push_back(in.item[i].ev.scan);
    qk::DeliveryAdd(d, in);
  }
  void Poll(qk::Machine& m, int64_t now, bool take) {
    qk::DeliveryRun(d, m, now);
    qk::fuzz::Require(m.kb.count <= 1, "one key handed over at a time");
    if (!take || m.kb.count == 0) return;
    qk::fuzz::Require(!queued.empty() && queued.front() == m.kb.buffer[m.kb.head].scan, "keys in the order queued");
    queued.pop_front();
    qk::DosFlushKeys(m);
  }
};

}  // namespace

QK_FUZZ_ENTRY(Tty) {
  using namespace qk;
  static auto m = std::make_unique<Machine>();
  for (PcLayout layout : {PcLayout::Us, PcLayout::Jp}) {
    MachineReset(*m);
    Handover h;
    DeliveryInit(h.d);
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
      fuzz::Require(out.n >= 0 && out.n <= kMaxInputsPerEvent, "model inputs within the bound the reader counts on");
      h.Add(out);
      now += i + 1 < size ? data[i + 1] : 0;
      int d = TtyParserDeadline(parser, now);
      if (d == 0 || (d > 0 && i + 1 < size && data[i + 1] > 200)) {
        now += d;
        ModelInputs out2{};
        if (TtyParserTimeout(parser, now, &e)) TtyInputEvent(in, e, now, out2);
        fuzz::Require(out2.n <= kMaxInputsPerEvent, "model inputs within the bound the reader counts on");
        h.Add(out2);
      }
      ModelInputs out3{};
      TtyInputTick(in, now, out3);
      fuzz::Require(out3.n >= 0 && out3.n <= 1, "model inputs within the bound the reader counts on");
      h.Add(out3);
      h.Poll(*m, now, i + 1 < size && (data[i + 1] & 1));
    }
  }
  return 0;
}

// Bytes a terminal sends, turned into events: keys in the legacy xterm,
// rxvt and Linux-console encodings and in the kitty keyboard protocol, SGR
// mouse reports, and the answers to the queries sent at start. An explicit
// state machine fed one byte at a time, so a sequence split across reads
// parses the same as one read whole.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pc_keys.h"

namespace qk {

inline constexpr uint8_t kModShift = 1;
inline constexpr uint8_t kModAlt = 2;
inline constexpr uint8_t kModCtrl = 4;

enum class TtyEvKind : uint8_t {
  None,
  Key,       // key: a key without a character; mods, action
  Char,      // ch: a character; kitty: the key's base character, shifted its SHIFT form
  Shift,     // kitty: SHIFT itself pressed (action 1, 2) or released (3)
  Mouse,     // button code, x, y (1-based, cells or pixels), pressed (M) or not (m)
  KittyFlags,       // value: the terminal speaks the kitty protocol
  DeviceAttributes, // the answer to CSI c: every earlier query has been answered
  CellSize,         // value: cell height, value2: cell width in pixels
  ModeReport,       // value: mode, value2: its DECRPM state (0 = not recognised)
};

struct TtyEvent {
  TtyEvKind kind;
  PcKey key;
  uint8_t mods;      // kModShift | kModAlt | kModCtrl
  uint8_t action;    // 1 press, 2 repeat, 3 release
  bool kitty;        // came in the kitty encoding (ch is a base key, not typed text)
  uint32_t ch;
  uint32_t shifted;  // kitty's alternate key: what SHIFT makes of ch (0 unknown)
  int button, x, y;
  bool pressed;
  int value, value2;
};

// A sequence that stays incomplete this long is given up; a lone ESC this
// long is the ESC key.
inline constexpr int kEscTimeoutMs = 25;
inline constexpr int kStaleSequenceMs = 500;
// A control string (OSC, DCS, APC, PM, SOS) is swallowed up to its ST or
// BEL. One longer than this is no answer to anything this program asks:
// the rest of it is still swallowed, but a pause of kEscTimeoutMs already
// ends it, so a terminator that never comes cannot hold typed keys back.
inline constexpr int kMaxControlString = 4096;

struct TtyParser {
  enum State : uint8_t { Ground, Esc, Csi, Ss3, LinuxF, Utf8, String, StringEsc } state;
  bool altPrefix;        // the sequence began with an extra ESC (Alt)
  uint8_t buf[48];       // parameter and intermediate bytes of CSI / SS3
  int len;
  bool overflow;
  int stringLen;         // bytes of the control string so far (saturating)
  uint32_t utf8;         // scalar being assembled
  int utf8Left;
  int64_t lastByteMs;
};

void TtyParserReset(TtyParser& p);
// One byte; true with *out filled when it completes an event.
bool TtyParseByte(TtyParser& p, uint8_t b, int64_t nowMs, TtyEvent* out);
// Called when no byte came for a while: a pending lone ESC becomes the ESC
// key (true), a stale partial sequence is dropped.
bool TtyParserTimeout(TtyParser& p, int64_t nowMs, TtyEvent* out);
// Milliseconds until TtyParserTimeout has something to do; -1 for never.
int TtyParserDeadline(const TtyParser& p, int64_t nowMs);

}  // namespace qk

// Keyboard BIOS, mouse driver and timer/calendar BIOS state of the machine
// model. The operations live in machine.h, since every poll may hand control
// to the host.
#pragma once
#include <cstdint>

namespace qk {

using KeyCode = uint8_t;

struct KeyEvent {
  KeyCode scan;
  uint8_t ch;  // the character code that comes with the key (0 for none)
};

inline constexpr int kTypeAhead = 256;

struct Keyboard {
  KeyEvent buffer[kTypeAhead];
  int head, count;
  bool shift;  // SHIFT held
};

struct MouseDriver {
  bool present;         // a driver is installed
  int buttonsCount;     // reported by reset
  int x, y;             // pointer, clamped to the ranges
  int buttons;          // bit 0 left, bit 1 right
  int xMin, xMax, yMin, yMax;
  int shownCounter;     // 0 shown, below 0 hidden (driver counter)
  uint16_t andMask[16], xorMask[16];
  int hotX, hotY;
  int drawingFlag;      // last FEh argument
  int lastFF;           // last FFh argument
  uint32_t calls;       // every driver call after the first reset (for tests)
  bool resetOnce;
  bool placed;          // function 04h was called since the host last looked
  bool unseen;          // the host's pointer has not said where it is yet (a
                        // terminal's mouse before its first report)
  uint32_t generation;
};

struct Calendar {
  uint8_t bcd[6];  // year, month << 4 | weekday, day, hour, minute, second
};

struct TimerBios {
  int64_t startEpoch;     // host seconds at pass start (or QKCLOCK)
  int64_t elapsedSeconds; // model seconds since start
  bool armed;             // interval timer armed
  int units;              // its count in 10 ms units
  void (*handler)(void* ctx);
  void* handlerCtx;
  int64_t armedAtMs;      // model milliseconds when armed
  int64_t nowMs;          // model milliseconds since start
  uint8_t picMask;        // port 02h; bit 0 masks the timer
  uint32_t vectors[256];  // interrupt table: only the few the program touches matter
};

}  // namespace qk

// The headless event script: one event a line. This file reads single
// lines; script_source.h reads them from QKINPUT.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qk {

// Longest script line accepted, line end excluded.
inline constexpr size_t kScriptLineMax = 4096;
// Longest snapshot name.
inline constexpr size_t kSnapNameMax = 200;

enum class EventKind : uint8_t { Key, ShiftDown, ShiftUp, Mouse, Type, Wait, Snap };

struct ScriptEvent {
  EventKind kind;
  char keyWord[12];   // Key: the key as written; SHIFT applies when pressed
  int count;          // Key: presses; Type: characters
  int x, y, buttons;  // Mouse
  int seconds;        // Wait
  uint8_t text[kScriptLineMax];  // Type: the Shift-JIS bytes
  size_t textLen;
  char name[kSnapNameMax + 1];   // Snap
};

enum class LineKind : uint8_t { Skip, Event, Bad };

// One line without its LF (a CR before it is dropped here). For a bad line,
// *reason says why in a few words.
LineKind ParseScriptLine(const char* line, size_t len, ScriptEvent* ev, const char** reason);

// Length of the Shift-JIS character that starts text[i] (1 or 2).
size_t TypedCharLength(const uint8_t* text, size_t len, size_t i);

}  // namespace qk

// What the parts of the library check share: the loaded program, the lines
// as the program's reader returns them, and the findings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/check.h"

namespace qk {

struct Program;

enum class LineKind : uint8_t { Record, Setting, Page, Item, Body, Plain };

struct CheckLine {
  uint32_t number;
  uint32_t start;   // image position
  int len;          // bytes the reader returned (at most 128)
  int textLen;      // before its CR or LF
  LineKind kind;
  int item;         // the item it starts or belongs to; -1 before the first
  bool indexed;     // read by the index pass (up to the 248th item line)
  bool afterBody;   // the line before it is a body line
};

struct CheckRun {
  const CheckInput& in;
  Program& p;
  std::vector<CheckLine> lines;
  uint32_t contentEnd;  // the first end mark of the file, or its size
  int itemLines;        // every item line the reader meets, past 248 too
  std::vector<CheckFinding> out;
};

void Report(CheckRun& r, uint32_t line, const std::string& text);
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shift-JIS bytes as UTF-8, for quoting the file in a message.
std::string Utf8Of(const uint8_t* s, size_t n);
// A message of the menu, in the checked program's language, as UTF-8.
inline std::string Said(const Text& t) { return Utf8Of(t.bytes, t.len); }
// The line of a file offset: 1 + the LFs before it, as the reader counts.
uint32_t LineOfOffset(const CheckRun& r, size_t offset);
// The line that starts at an image position; 0 when none does.
uint32_t LineAt(const CheckRun& r, uint32_t pos);

void CheckFileShape(CheckRun& r);   // check_file.cpp
void CheckSettings(CheckRun& r);    // check_settings.cpp
void CheckItems(CheckRun& r);       // check_items.cpp
void CheckBodies(CheckRun& r);      // check_items.cpp
void CheckSections(CheckRun& r);    // check_pages.cpp

}  // namespace qk

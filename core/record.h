// The resume record: the twelve characters at the start of the library that
// give the page, the position on the page and the pointer's x and y of the
// last end.
#pragma once
#include <cstdint>

#include "core/library.h"

namespace qk {

struct Program;

inline constexpr int kRecordLen = 12;

// Where the pointer stands for the record.
struct RecordPointer {
  int x, y;
};

// The record from page (0..9), row (2..21) and pointer position.
void BuildResumeRecord(int page, int row, int x, int y, uint8_t out[kRecordLen]);
// True when line 1 is a twelve-character record ending in CR LF, so that
// writing the record over it loses nothing.
bool HasResumeRecord(const Library& lib);
// The two-digit field at `at` (page 0, position 2); -1 when the data ends
// before it.
int RecordNumber(const Library& lib, int at);
// The four-place hexadecimal field at `at` (pointer x 4, y 8).
int RecordHex(const Library& lib, int at);
// Writes the first `bytes` (4 or 12) of the current record, with the pointer
// at `at`, at offset 0 of the file behind `handle`, when line 1 is a record;
// false when the seek fails.
bool WriteResumeRecord(Program& p, uint16_t handle, int bytes, RecordPointer at);

}  // namespace qk

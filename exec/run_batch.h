// The run batch of an item, the parameter scan and the parameter prompt.
#pragma once
#include <cstdint>

#include "core/record.h"

namespace qk {

struct Program;

// The label of item `index` into p.exec.itemName (empty for an empty slot).
void ItemName(Program& p, int index);
// The label an item line is found by: upper-cased as names are, at most
// twelve bytes. False when the line can match no name: not an item line,
// a label longer than a name, or one the line buffer cut.
inline constexpr int kLabelKey = 13;
bool LineLabelKey(const uint8_t* s, int len, char key[kLabelKey]);
// The first line from the top of the library whose label is `name`; the
// reader is left on it.
bool FindItemLine(Program& p, const char* name);
// The temporary run batch's path for p.exec.itemName into p.exec.tempPath;
// false when the label cannot name it (see LabelIsFileName), the path would
// not fit, or it would name the library or the launcher batch.
bool RunBatchTempPath(Program& p);
// Whether s[i] starts a parameter the prompt asks for: a "%" not after
// another "%", followed by 1 to 9, within the line's len bytes.
bool CountsAsParameter(const uint8_t* s, int len, int i);
// False when the temporary file cannot be created; ErrorExit on a failed
// rename. The resume record is written on the way, with the pointer at `at`.
bool WriteRunBatch(Program& p, RecordPointer at);
void CopyBodyLine(Program& p, uint16_t handle, bool runBatch);
// The prompt and the typed text into p.exec.paramText; returns its length.
int AskParameters(Program& p);

}  // namespace qk

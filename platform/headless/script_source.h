// Where the event script comes from (QKINPUT): a path, read from its start,
// or an inherited descriptor, of which each pass consumes exactly the lines
// it used so that the next pass goes on after them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/headless/script.h"

namespace qk {

struct ScriptSource {
  int fd = -1;
  bool ownFd = false;     // opened from a path: closed again
  bool stream = false;    // a pipe or terminal: read byte by byte as needed
  bool seekBack = false;  // a regular file behind an inherited descriptor
  std::vector<char> data; // not a stream: the whole file
  size_t pos = 0;         // next byte of data to read
  size_t eventEnd = 0;    // just after the line of the last event read
  int lineNo = 0;         // number of the last line read
  char line[kScriptLineMax + 2];
};

// What a whole script holds, known before the run for every script that is
// not a stream.
struct ScriptSummary {
  bool hasMouse;  // anywhere in the file, consumed part included
  bool hasSnap;   // in the part still to come
};

// Opens QKINPUT's value (null or empty: an empty script). Returns 0, or 2
// after writing the reason into err.
int ScriptOpen(ScriptSource& s, const char* qkinput, char* err, size_t cap);
// Parses every line still to come (nothing for a stream). Returns 0, or 2
// with the first bad line named in err.
int ScriptValidate(ScriptSource& s, ScriptSummary* sum, char* err, size_t cap);
// The next event: 1 one was read, 0 the script is used up, -1 a bad line or
// a read error (err says which).
int ScriptNext(ScriptSource& s, ScriptEvent* ev, char* err, size_t cap);
// The last event read is being applied: a descriptor moves past its line.
void ScriptConsume(ScriptSource& s);
// The script is used up: a descriptor moves past what trails the last event.
void ScriptConsumeAll(ScriptSource& s);
void ScriptClose(ScriptSource& s);

}  // namespace qk

// The error end as a shell can read it: once the display is closed, one
// UTF-8 line on stderr with the message and the file it concerns.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/ends.h"
#include "core/messages.h"

namespace qk {

struct Program;

// The DOS path that an error end's message concerns (the library, the
// batch file, the page file ...) into out; "" when there is none.
void ErrorSubject(const Program& p, Message msg, char* out, size_t cap);

// Writes "qk_exe: MESSAGE: DOSPATH (HOSTPATH)" and a line end to stderr,
// the message converted from Shift-JIS; the DOS part is left out when
// dosPath is empty, the host part when hostPath is. A hint (UTF-8) follows
// after "; " when one is given.
// To `fd` when given (-1: stderr), after `prefix`.
void PrintErrorLine(Message msg, const char* dosPath, const char* hostPath, const char* hint = nullptr, int fd = -1,
                    const char* prefix = "");

// After an error end: the line on stderr, and the error end reported to the
// batch processor on the descriptor it named (QKENDFD). While the loop holds
// the alternate screen of the terminal stderr is, the line follows the "E"
// there instead, for the batch processor to write once that screen is gone.
// Nothing after any other end.
void ReportErrorEnd(const Program& p);

}  // namespace qk

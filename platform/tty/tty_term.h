// The terminal device: raw mode, its restoration on every way out (a normal
// end, a fatal signal, a crash), the wake-up pipe for SIGWINCH, reads and
// whole-buffer writes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qk {

struct TtyTerm {
  int in, out;       // the terminal (stdin and stdout, or /dev/tty)
  int ownFd;         // /dev/tty when opened here, else -1
  int wakeRead;      // the signal handlers' wake-up pipe
  bool raw;
};

// Opens the terminal and puts it in raw mode; false with a message in err.
// `leave` is written on every end before the terminal modes come back; it
// must stay valid until TtyTermClose.
bool TtyTermOpen(TtyTerm& t, const char* leave, size_t leaveLen, char* err, size_t errCap);
// The sequences a signal or crash writes may change (kitty flags pushed).
void TtyTermSetLeave(const char* leave, size_t leaveLen);
// Restores the terminal modes saved at open (output already written).
void TtyTermClose(TtyTerm& t);

bool TtyTermSize(const TtyTerm& t, int* cols, int* rows);
// Reads what is there without waiting; 0 when nothing.
int TtyTermRead(TtyTerm& t, uint8_t* buf, size_t cap);
// Waits up to timeoutMs for input or a signal's wake-up; false when the
// terminal has hung up.
bool TtyTermWait(TtyTerm& t, int timeoutMs);
void TtyTermWrite(TtyTerm& t, const char* data, size_t len);

// Set by the signal handlers; TtyTermTakeResize clears it.
bool TtyTermTakeResize();
// SIGCONT after a stop: raw mode was restored by TtyTermResume; the screen
// must be drawn anew.
bool TtyTermTakeResume(TtyTerm& t);

int64_t TtyNowMs();

// Whether the batch processor's loop holds the alternate screen of the
// terminal `fd` is (its whole session runs there): the menu then neither
// enters nor leaves it.
bool TtyLoopHoldsScreen(int fd);
// The loop that holds the screen is this process's parent. Should it die
// (the menu then ends by a signal), the menu leaves the alternate screen
// itself: nobody else is left to give the user's screen back.
void TtyTermSetLoopScreen(bool held);

}  // namespace qk

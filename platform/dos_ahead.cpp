// Reading ahead for a run of small reads: the library is read by the
// program a kilobyte at a time into consecutive blocks of its image, and
// one host read in place of fifty-six gives the same bytes.
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/machine.h"

namespace qk {

void DropAhead(Dos& d, uint16_t h) {
  DosAhead& a = d.ahead;
  if (a.handle == 0 || a.handle != h) return;
  DosFile* f = FileOf(d, h);
  if (f && a.filled > a.taken) lseek(f->fd, -static_cast<off_t>(a.filled - a.taken), SEEK_CUR);
  a = DosAhead{};
}

bool TakeAhead(Dos& d, uint16_t h, uint8_t* out, uint32_t n, uint32_t* got) {
  DosAhead& a = d.ahead;
  *got = 0;
  if (a.handle == 0 || a.handle != h) return false;
  if (out != a.base + a.taken) {
    DropAhead(d, h);
    return false;
  }
  const uint32_t k = n < a.filled - a.taken ? n : a.filled - a.taken;
  a.taken += k;
  *got = k;
  if (k == n) return true;
  // The bytes read ahead are used up: past the file's end the reads get
  // nothing more (the last one that gets nothing ends the run), else the
  // host goes on reading.
  if (a.end) {
    if (k == 0) a = DosAhead{};
    return true;
  }
  a = DosAhead{};
  return false;
}

void DosReadAhead(Machine& m, uint16_t h, void* base, uint32_t cap) {
  Dos& d = m.dos;
  if (h == d.emptyLater) DosSettle(m);
  DropAhead(d, d.ahead.handle);
  DosFile* f = FileOf(d, h);
  if (!f || base == nullptr) return;
  uint8_t* out = static_cast<uint8_t*>(base);
  uint32_t filled = 0;
  bool end = false;
  while (filled < cap) {
    ssize_t r = read(f->fd, out + filled, cap - filled);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      // The reads themselves meet the error where it lies.
      lseek(f->fd, -static_cast<off_t>(filled), SEEK_CUR);
      return;
    }
    if (r == 0) {
      end = true;
      break;
    }
    filled += static_cast<uint32_t>(r);
  }
  d.ahead = DosAhead{h, out, filled, 0, end};
}

}  // namespace qk

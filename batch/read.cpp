// Reading a batch file one line at a time, opening it anew for each line:
// the program rewrites QK.BAT while QK.BAT runs, and its line 4 must be read
// from the file as the program left it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "batch/batch.h"

namespace qk {

bool ReadBatchLine(const char* path, long offset, uint8_t* out, size_t cap, size_t* len,
                   long* next, bool* missing) {
  *missing = false;
  *len = 0;
  *next = offset;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *missing = true;
    return false;
  }
  uint8_t buf[512];
  long pos = offset;
  bool any = false;
  for (;;) {
    ssize_t got = pread(fd, buf, sizeof buf, pos);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the end of the file ends the line
    for (ssize_t i = 0; i < got; ++i) {
      uint8_t c = buf[i];
      if (c == 0x1A) {  // the end mark: nothing after it is read
        close(fd);
        *next = pos + i;  // the next read meets the end mark again
        return any;
      }
      if (c == '\n' || c == '\r') {
        long end = pos + i + 1;
        if (c == '\r') {
          uint8_t lf = 0;
          ssize_t r;
          do r = pread(fd, &lf, 1, end); while (r < 0 && errno == EINTR);
          if (r == 1 && lf == '\n') ++end;
        }
        close(fd);
        *next = end;
        return true;
      }
      any = true;
      if (*len < cap) out[*len] = c;
      ++*len;
    }
    pos += got;
  }
  close(fd);
  *next = pos;
  return any;
}

}  // namespace qk

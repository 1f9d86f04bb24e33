// Reading a batch file one line at a time at the byte where the previous
// line ended. The program rewrites QK.BAT while QK.BAT runs, and its line 4
// must be read from the file as the program left it; so before each line
// the file is checked, and read again only when it changed (or may have
// changed unseen).
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "batch/batch.h"

namespace qk {

namespace {

int64_t Ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Whether a change after now is sure to move the file's times on. Times
// that are whole milliseconds come from a file system that keeps them
// coarsely (down to two seconds): they must be older by that much.
bool Settled(const struct stat& sb) {
  timespec now;
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  int64_t newest = Ns(sb.st_mtim) > Ns(sb.st_ctim) ? Ns(sb.st_mtim) : Ns(sb.st_ctim);
  if (sb.st_mtim.tv_nsec % 1000000 == 0 || sb.st_ctim.tv_nsec % 1000000 == 0) newest += 2000000000LL;
  return newest < Ns(now);
}

void Note(BatchSource& s, const struct stat& sb) {
  s.dev = sb.st_dev;
  s.ino = sb.st_ino;
  s.size = sb.st_size;
  s.mtimeNs = Ns(sb.st_mtim);
  s.ctimeNs = Ns(sb.st_ctim);
  s.settled = Settled(sb);
  s.bufLen = 0;
}

void Close(BatchSource& s) {
  if (s.open) close(s.fd);
  s.open = false;
  s.bufLen = 0;
}

// The kept file of `path`, checked against the disk; null (and *missing)
// when it cannot be opened.
BatchSource* Source(BatchFiles& files, const char* path, bool* missing) {
  BatchSource* s = nullptr;
  for (BatchSource& k : files.source)
    if (k.open && std::strcmp(k.path, path) == 0) s = &k;
  struct stat sb;
  if (stat(path, &sb) != 0) {
    if (s) Close(*s);
    *missing = true;
    return nullptr;
  }
  if (s && s->dev == sb.st_dev && s->ino == sb.st_ino) {
    if (!s->settled || s->size != sb.st_size || s->mtimeNs != Ns(sb.st_mtim) || s->ctimeNs != Ns(sb.st_ctim))
      Note(*s, sb);
    return s;
  }
  // A new file, or another file under the name: opened anew.
  size_t n = std::strlen(path);
  if (n >= sizeof s->path) {
    *missing = true;
    return nullptr;
  }
  if (!s) s = &files.source[files.next++ % kBatchSources];
  Close(*s);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &sb) != 0) {
    if (fd >= 0) close(fd);
    *missing = true;
    return nullptr;
  }
  s->open = true;
  s->fd = fd;
  std::memcpy(s->path, path, n + 1);
  Note(*s, sb);
  return s;
}

// The byte at `pos`; false at the end of the file. A file that fits the
// buffer is read whole, a longer one a buffer's worth from `pos` on.
bool ByteAt(BatchSource& s, int64_t pos, uint8_t* c) {
  if (pos >= s.bufAt && pos < s.bufAt + s.bufLen) {
    *c = s.buf[pos - s.bufAt];
    return true;
  }
  if (pos >= s.size) return false;
  const int64_t from = s.size <= kBatchSourceBuf ? 0 : pos;
  ssize_t got;
  do got = pread(s.fd, s.buf, sizeof s.buf, from); while (got < 0 && errno == EINTR);
  s.bufAt = from;
  s.bufLen = got > 0 ? static_cast<uint32_t>(got) : 0;
  if (pos >= s.bufAt + s.bufLen) return false;
  *c = s.buf[pos - s.bufAt];
  return true;
}

}  // namespace

void CloseBatchFiles(BatchFiles& files) {
  for (BatchSource& s : files.source) Close(s);
}

bool ReadBatchLine(BatchFiles& files, const char* path, long offset, uint8_t* out, size_t cap, size_t* len,
                   long* next, bool* missing) {
  *missing = false;
  *len = 0;
  *next = offset;
  BatchSource* s = Source(files, path, missing);
  if (!s) return false;
  int64_t pos = offset;
  bool any = false;
  uint8_t c;
  while (ByteAt(*s, pos, &c)) {
    if (c == 0x1A) {  // the end mark: nothing after it is read
      *next = pos;    // the next read meets the end mark again
      return any;
    }
    if (c == '\n' || c == '\r') {
      uint8_t lf = 0;
      *next = pos + 1 + (c == '\r' && ByteAt(*s, pos + 1, &lf) && lf == '\n');
      return true;
    }
    any = true;
    if (*len < cap) out[*len] = c;
    ++*len;
    ++pos;
  }
  *next = pos;  // the end of the file ends the line
  return any;
}

}  // namespace qk

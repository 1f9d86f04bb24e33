#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>

#include "platform/dos_internal.h"
#include "platform/machine.h"
#include "platform/sjis.h"

extern char** environ;

namespace qk {

namespace {

constexpr int kFirstHandle = 5;

}  // namespace

bool Faulted(Dos& d, DosOp op) {
  DosFaults& f = d.faults;
  uint32_t n = ++f.calls[static_cast<int>(op)];
  uint32_t all = ++f.calls[static_cast<int>(DosOp::Count)];
  if (f.at == 0) return false;
  bool hit = f.op == DosOp::Count ? all == f.at : (f.op == op && n == f.at);
  if (!hit) return false;
  if (f.stop) throw PassEnd{137};
  return true;
}

DosFile* FileOf(Dos& d, uint16_t h) {
  if (h < kFirstHandle || h >= kFirstHandle + kDosHandles) return nullptr;
  DosFile* f = &d.files[h - kFirstHandle];
  return f->used ? f : nullptr;
}

int FreeSlot(const Dos& d) {
  for (int i = 0; i < kDosHandles; ++i)
    if (!d.files[i].used) return i;
  return -1;
}

uint16_t Install(Dos& d, int slot, int fd) {
  d.files[slot].fd = fd;
  d.files[slot].used = true;
  return static_cast<uint16_t>(slot + kFirstHandle);
}

namespace {

bool Append(char* out, size_t cap, size_t* len, const char* s, size_t n) {
  if (*len + n + 1 > cap) return false;
  std::memcpy(out + *len, s, n);
  *len += n;
  out[*len] = '\0';
  return true;
}

}  // namespace

bool AsciiCaseEqual(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return *a == *b;
}

namespace {

bool IsDirectory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

bool ResolveOrFail(const Dos& d, const char* path, char* out) {
  return path != nullptr && ResolveDosPath(d, path, out, kHostPath);
}

// A call on the file still to be emptied finds it emptied first.
void SettleIfSame(Machine& m, const char* host) {
  if (m.dos.emptyLater != 0 && std::strcmp(host, m.dos.emptyLaterPath) == 0) DosSettle(m);
}

}  // namespace

bool FindNoCaseEntry(const char* dir, const char* name, char* found, size_t cap) {
  return DirFindEntry(nullptr, dir, name, found, cap);
}

bool ResolveDosPath(const DosDrives& d, DirCache* dirs, const char* path, char* out, size_t cap, bool keepMissing) {
  if (path == nullptr || out == nullptr || cap == 0) return false;
  out[0] = '\0';
  const uint8_t* p = reinterpret_cast<const uint8_t*>(path);
  size_t len = 0;
  auto isSep = [](uint8_t b) { return b == '\\' || b == '/'; };

  char letter = 0;
  if (((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':') {
    letter = static_cast<char>(p[0] & ~0x20);
    p += 2;  // "A:NAME" has no per-drive folder here: it starts at the root
  } else if (isSep(p[0])) {
    letter = d.defaultDrive >= 'A' && d.defaultDrive <= 'Z' ? d.defaultDrive : 'A';
  }
  if (letter) {
    const char* root = DosDriveRoot(d, letter - 'A');
    size_t n = strnlen(root, kHostPath);
    if (n == 0 || n >= kHostPath) return false;
    while (n > 0 && root[n - 1] == '/') --n;  // "/" itself becomes ""
    if (!Append(out, cap, &len, root, n)) return false;
  } else {
    char cwd[kHostPath];
    if (!getcwd(cwd, sizeof cwd)) return false;
    size_t n = std::strlen(cwd);
    while (n > 0 && cwd[n - 1] == '/') --n;
    if (!Append(out, cap, &len, cwd, n)) return false;
  }
  // ".." stops at the drive's root; a relative name may climb to "/".
  const size_t floor = letter ? len : 0;

  while (*p) {
    while (*p && isSep(*p)) ++p;
    if (!*p) break;
    // One component; a trail byte that happens to be 5Ch is no separator.
    const uint8_t* start = p;
    while (*p && !isSep(*p)) p += (IsSjisLead(*p) && p[1]) ? 2 : 1;
    size_t clen = static_cast<size_t>(p - start);
    while (*p && isSep(*p)) ++p;
    bool last = *p == '\0';

    if (clen == 1 && start[0] == '.') continue;
    if (clen == 2 && start[0] == '.' && start[1] == '.') {
      while (len > floor && out[len - 1] != '/') --len;
      if (len > floor) --len;  // the slash before the dropped name
      out[len] = '\0';
      continue;
    }
    char name[1024];
    size_t nlen = SjisToUtf8(start, clen, name, sizeof name - 1);
    if (nlen == 0) return false;
    name[nlen] = '\0';
    char found[1024];
    const char* use = name;
    if (DirFindEntry(dirs, out, name, found, sizeof found)) use = found;
    else if (!keepMissing && (!last || !IsDirectory(*out ? out : "/"))) return false;  // a folder on the way is missing
    if (!Append(out, cap, &len, "/", 1) || !Append(out, cap, &len, use, std::strlen(use))) return false;
  }
  if (len == 0 && !Append(out, cap, &len, "/", 1)) return false;
  return true;
}

namespace {

// The last name of a DOS path; false when the path ends in no plain name
// (a root, "." or "..") or in one with other than ASCII characters, whose
// conversion for the lookup is left to the resolver.
bool LastName(const char* path, char* out, size_t cap) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(path);
  if (((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':') p += 2;
  const uint8_t* start = nullptr;
  size_t clen = 0;
  while (*p) {
    if (*p == '\\' || *p == '/') {
      ++p;
      continue;
    }
    start = p;
    while (*p && *p != '\\' && *p != '/') p += (IsSjisLead(*p) && p[1]) ? 2 : 1;
    clen = static_cast<size_t>(p - start);
  }
  if (!start || clen >= cap || (clen == 1 && start[0] == '.') || (clen == 2 && start[0] == '.' && start[1] == '.'))
    return false;
  for (size_t i = 0; i < clen; ++i) {
    if (start[i] >= 0x80) return false;
    out[i] = static_cast<char>(start[i]);
  }
  out[clen] = '\0';
  return true;
}

}  // namespace

bool DosPathsMayMeet(const char* a, const char* b) {
  char na[1024], nb[1024];
  if (!LastName(a, na, sizeof na) || !LastName(b, nb, sizeof nb)) return true;
  return AsciiCaseEqual(na, nb);
}

const char* DosDriveRoot(const DosDrives& d, int index) {
  if (index < 0 || index >= 26 || d.len[index] == 0) return "";
  return d.pool + d.at[index];
}

bool DosSetDriveRoot(DosDrives& d, int index, const char* root) {
  if (index < 0 || index >= 26) return false;
  d.len[index] = 0;
  size_t n = strnlen(root, kHostPath);
  if (n >= kHostPath) return false;
  if (n == 0) return true;
  if (d.poolLen + n + 1 > sizeof d.pool) {
    // Replaced roots leave gaps: close them up. The live roots are each
    // under kHostPath, so one more always fits after that.
    // In the order they lie, so none is overwritten before it moves.
    uint32_t at = 0;
    bool moved[26] = {};
    for (;;) {
      int next = -1;
      for (int i = 0; i < 26; ++i)
        if (d.len[i] != 0 && !moved[i] && (next < 0 || d.at[i] < d.at[next])) next = i;
      if (next < 0) break;
      std::memmove(d.pool + at, d.pool + d.at[next], d.len[next] + 1u);
      d.at[next] = at;
      at += d.len[next] + 1u;
      moved[next] = true;
    }
    d.poolLen = at;
  }
  std::memcpy(d.pool + d.poolLen, root, n + 1);
  d.at[index] = d.poolLen;
  d.len[index] = static_cast<uint16_t>(n);
  d.poolLen += static_cast<uint32_t>(n + 1);
  return true;
}

void DosInit(Machine& m, int argc, const char* const* argv, const char* const* envp) {
  Dos& d = m.dos;
  for (DosFile& f : d.files) {
    if (f.used) close(f.fd);
    f = DosFile{-1, false};
  }
  d.ahead = DosAhead{};
  for (int i = 0; i < 26; ++i) d.drives.len[i] = 0;
  d.drives.poolLen = 0;
  d.drives.defaultDrive = 'A';
  if (envp == nullptr) envp = environ;

  // The command tail: a blank before each argument, at most 126 bytes, CR.
  size_t t = 0;
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const char* a = argv[i];
    if (t < 126) d.tail[1 + t++] = ' ';
    for (; *a && t < 126; ++a) d.tail[1 + t++] = static_cast<uint8_t>(*a);
  }
  d.tail[0] = static_cast<uint8_t>(t);
  d.tail[1 + t] = '\r';

  // The environment block: entries that do not fit are left out, so the
  // block always ends with its empty entry.
  size_t e = 0;
  const char* clock = nullptr;
  for (const char* const* v = envp; v && *v; ++v) {
    const char* entry = *v;
    size_t n = std::strlen(entry);
    if (n > 0 && e + n + 2 <= sizeof d.env) {
      std::memcpy(d.env + e, entry, n + 1);
      e += n + 1;
    }
    if (std::strncmp(entry, "QKDRIVE_", 8) == 0 && entry[8] >= 'A' && entry[8] <= 'Z' && entry[9] == '=') {
      DosSetDriveRoot(d, entry[8] - 'A', entry + 10);
    }
    if (std::strncmp(entry, "QKCLOCK=", 8) == 0) clock = entry + 8;
  }
  d.env[e++] = '\0';
  d.envLen = e;

  int64_t civil = 0;
  m.timer.startEpoch = (clock && ParseCivilTime(clock, &civil)) ? civil : HostCivilNow();
}

namespace {

uint16_t Create(Machine& m, const char* path, int truncate, char* host) {
  Dos& d = m.dos;
  if (Faulted(d, DosOp::Create)) return 0;
  int slot = FreeSlot(d);
  if (slot < 0 || !ResolveOrFail(d, path, host) || IsDirectory(host)) return 0;
  SettleIfSame(m, host);
  int fd = open(host, O_RDWR | O_CREAT | truncate | O_CLOEXEC, 0666);
  DirCacheForget(d.dirs);
  if (fd < 0) return 0;
  return Install(d, slot, fd);
}

}  // namespace

uint16_t DosCreate(Machine& m, const char* path, uint8_t) {
  char host[kHostPath];
  return Create(m, path, O_TRUNC, host);
}

uint16_t DosCreateEmptyLater(Machine& m, const char* path) {
  DosSettle(m);  // one at a time
  uint16_t h = Create(m, path, 0, m.dos.emptyLaterPath);
  m.dos.emptyLater = h;
  return h;
}

void DosSettle(Machine& m) {
  Dos& d = m.dos;
  if (d.emptyLater == 0) return;
  DosFile* f = FileOf(d, d.emptyLater);
  DropAhead(d, d.emptyLater);
  d.emptyLater = 0;
  if (!f) return;
  struct stat st;
  if (fstat(f->fd, &st) == 0 && st.st_size == 0) return;
  while (ftruncate(f->fd, 0) != 0 && errno == EINTR) {
  }
  lseek(f->fd, 0, SEEK_SET);
}

uint16_t DosOpen(Machine& m, const char* path, int mode) {
  Dos& d = m.dos;
  if (Faulted(d, DosOp::Open)) return 0;
  static const int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  int access = mode & 7;
  if (access > 2) return 0;
  char host[kHostPath];
  int slot = FreeSlot(d);
  if (slot < 0 || !ResolveOrFail(d, path, host)) return 0;
  SettleIfSame(m, host);
  // Only a regular file is a file here: a FIFO, socket, device or folder is
  // not found. The open itself must not wait (a FIFO without a writer would
  // hold the pass before anyone could tell), nor take a terminal over.
  int fd = open(host, kFlags[access] | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return 0;
  struct stat st;
  // A file nobody may write is DOS's read-only file: not opened for
  // writing, whoever asks (root included).
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (access != 0 && (st.st_mode & 0222) == 0) ||
      fcntl(fd, F_SETFL, kFlags[access]) != 0) {
    close(fd);
    return 0;
  }
  return Install(d, slot, fd);
}

bool DosClose(Machine& m, uint16_t h) {
  Dos& d = m.dos;
  if (h == d.emptyLater) DosSettle(m);
  bool fault = Faulted(d, DosOp::Close);
  DosFile* f = FileOf(d, h);
  if (!f) return false;
  DropAhead(d, h);
  // The handle is released even when the close is made to fail, so an
  // injected fault never leaks a descriptor.
  bool ok = close(f->fd) == 0;
  *f = DosFile{-1, false};
  return ok && !fault;
}

int32_t DosRead(Machine& m, uint16_t h, void* buf, uint32_t n) {
  Dos& d = m.dos;
  if (h == d.emptyLater) DosSettle(m);
  if (Faulted(d, DosOp::Read)) return -1;
  DosFile* f = FileOf(d, h);
  if (!f || (buf == nullptr && n > 0)) return -1;
  if (n > INT32_MAX) n = INT32_MAX;
  uint8_t* out = static_cast<uint8_t*>(buf);
  uint32_t got = 0;
  if (TakeAhead(d, h, out, n, &got)) return static_cast<int32_t>(got);
  while (got < n) {
    ssize_t r = read(f->fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return got ? static_cast<int32_t>(got) : -1;
    if (r == 0) break;
    got += static_cast<uint32_t>(r);
  }
  return static_cast<int32_t>(got);
}

int32_t DosWrite(Machine& m, uint16_t h, const void* buf, uint32_t n) {
  Dos& d = m.dos;
  if (h == d.emptyLater) DosSettle(m);
  if (Faulted(d, DosOp::Write)) return -1;
  DosFile* f = FileOf(d, h);
  if (!f || (buf == nullptr && n > 0)) return -1;
  DropAhead(d, h);
  if (n > INT32_MAX) n = INT32_MAX;
  // A write of 0 bytes writes nothing (DOS would cut the file there; an
  // empty write is never meant to lose data here).
  const uint8_t* in = static_cast<const uint8_t*>(buf);
  uint32_t put = 0;
  while (put < n) {
    ssize_t r = write(f->fd, in + put, n - put);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return put ? static_cast<int32_t>(put) : -1;
    put += static_cast<uint32_t>(r);
  }
  return static_cast<int32_t>(put);
}

bool DosSeek(Machine& m, uint16_t h, int32_t offset, int method, uint32_t* pos) {
  Dos& d = m.dos;
  if (h == d.emptyLater) DosSettle(m);
  if (Faulted(d, DosOp::Seek)) return false;
  DosFile* f = FileOf(d, h);
  if (!f) return false;
  DropAhead(d, h);
  int whence = method == 0 ? SEEK_SET : method == 1 ? SEEK_CUR : method == 2 ? SEEK_END : -1;
  if (whence < 0 || (method == 0 && offset < 0)) return false;
  off_t r = lseek(f->fd, static_cast<off_t>(offset), whence);
  if (r < 0 || r > static_cast<off_t>(UINT32_MAX)) return false;
  if (pos) *pos = static_cast<uint32_t>(r);
  return true;
}

bool DosDelete(Machine& m, const char* path) {
  Dos& d = m.dos;
  if (Faulted(d, DosOp::Delete)) return false;
  char host[kHostPath];
  if (!ResolveOrFail(d, path, host) || IsDirectory(host)) return false;
  SettleIfSame(m, host);
  DirCacheForget(d.dirs);
  return unlink(host) == 0;
}

bool DosRename(Machine& m, const char* from, const char* to) {
  Dos& d = m.dos;
  if (Faulted(d, DosOp::Rename)) return false;
  char src[kHostPath], dst[kHostPath];
  if (!ResolveOrFail(d, from, src) || !ResolveOrFail(d, to, dst)) return false;
  SettleIfSame(m, src);
  SettleIfSame(m, dst);
  // DOS never replaces an existing file by a rename. The same file under
  // another spelling of its name is a change of case, which goes through.
  if (!Exists(src)) return false;
  if (Exists(dst) && std::strcmp(src, dst) != 0) return false;
  DirCacheForget(d.dirs);
  return rename(src, dst) == 0;
}

}  // namespace qk

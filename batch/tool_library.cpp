// The library the tools work on, named as `qk` names it, and the check's
// findings printed for it.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/tools.h"
#include "core/language.h"
#include "core/program.h"
#include "library/loader.h"
#include "library/rewrite.h"
#include "library/selection_env.h"
#include "platform/machine.h"
#include "platform/sjis.h"

namespace qk {
namespace {

// The buffer has two bytes for each UTF-8 byte plus one, and is then cut to the length Utf8ToSjis
// returns, so no filler zeros stay in the string.
std::string ToSjis(const char* utf8) {
  std::string out(strlen(utf8) * 2 + 1, '\0');
  out.resize(Utf8ToSjis(utf8, strlen(utf8), reinterpret_cast<uint8_t*>(out.data()), out.size()));
  return out;
}

// One `lead` flag runs through the whole string because the second byte of a Shift-JIS character
// can have the value of an ASCII letter, as in 0x83 0x61, and must not be upper-cased as one.
std::string Upper(const std::string& s) {
  std::string out = s;
  bool lead = false;
  for (char& c : out) c = static_cast<char>(UpperCaseByte(static_cast<uint8_t>(c), lead));
  return out;
}

// OR with 0x20 folds the letter's case. Only the drive is tested, so "A:" alone passes, and an
// empty string fails before s[1] is read.
bool IsDos(const char* s) {
  return ((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z') && s[1] == ':';
}

}  // namespace

// On false, errno holds the reason: EISDIR for a folder, EINVAL for anything else that is no
// regular file, EFBIG for more than `cap` bytes, or the error of the failed call. A failure before
// the reading starts leaves `out` as it was.
bool ReadWholeFile(const char* path, std::vector<unsigned char>& out, uint64_t* size, size_t cap) {
  // Without waiting: a FIFO or a device opens at once and is refused by
  // its type, as the menu refuses it.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat sb;
  const bool statted = fstat(fd, &sb) == 0;
  if (!statted || !S_ISREG(sb.st_mode)) {
    // The reason is fixed before close, which may set errno itself.
    const int e = !statted ? errno : S_ISDIR(sb.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = e;
    return false;
  }
  // Stored ahead of the cap test, so that a caller that gets EFBIG can still tell the user how
  // large the file is.
  if (size) *size = static_cast<uint64_t>(sb.st_size);
  if (static_cast<uint64_t>(sb.st_size) > cap) {
    close(fd);
    errno = EFBIG;
    return false;
  }
  out.clear();
  // The size only saves reallocations. The loop below reads until read returns 0, whatever fstat
  // said.
  out.reserve(static_cast<size_t>(sb.st_size));
  unsigned char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    // A signal that interrupts the read before it got any bytes is no error, so the read is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      close(fd);
      errno = e;
      return false;
    }
    if (n == 0) break;
    // A file that grows while it is read is judged by what it became.
    if (out.size() + static_cast<size_t>(n) > cap) {
      if (size) *size = out.size() + static_cast<size_t>(n);
      close(fd);
      out.clear();
      errno = EFBIG;
      return false;
    }
    out.insert(out.end(), buf, buf + n);
  }
  close(fd);
  return true;
}

// `size` matters only for EFBIG, where ReadWholeFile has filled it in; other errors print the
// system's own text.
void SayUnreadable(const char* name, int err, uint64_t size) {
  if (err != EFBIG) {
    BatchMessage(strerror(err), name);
    return;
  }
  char text[160];
  snprintf(text, sizeof text, "%llu bytes: too large for a library (the tools read at most %zu)",
           static_cast<unsigned long long>(size), kToolReadCap);
  BatchMessage(text, name);
}

// The form of `arg` decides: empty takes QKLIB, a single character takes its QK_x variable ("m"
// reads QK_M), a drive letter with a colon is a DOS path, and the rest is a host path. A
// variable's value may itself be a host path or a DOS path. `out` is filled only on success.
bool ResolveToolLibrary(BatchState& st, const char* arg, ToolLibrary& out) {
  std::string dos;
  const char* host = nullptr;  // a host path, wherever it was named
  if (!arg || !*arg) {
    const char* v = getenv("QKLIB");
    if (!v || !*v) {
      BatchMessage("no library named and QKLIB is not set");
      return false;
    }
    if (IsHostPathValue(v)) host = v;
    dos = ToSjis(v);
  } else if (arg[1] == 0 && static_cast<uint8_t>(arg[0]) > 0x20 && arg[0] != '=') {
    char name[8] = "QK_";
    name[3] = static_cast<char>(arg[0] >= 'a' && arg[0] <= 'z' ? arg[0] - 32 : arg[0]);
    name[4] = 0;
    const char* v = getenv(name);
    if (!v || !*v) {
      BatchMessage("is not set", name);
      return false;
    }
    if (IsHostPathValue(v)) host = v;
    dos = ToSjis(v);
  } else if (IsDos(arg)) {
    dos = ToSjis(arg);
  } else {
    host = arg;
  }
  // A host path wins over `dos`, which was also filled when the path came from a variable.
  if (host) {
    // A host path: its folder reached through a drive, as the loop does.
    char dosPath[kHostPath];
    if (HostLibraryArgument(st, host, dosPath, sizeof dosPath) != 0) return false;
    char file[kHostPath];
    HomePath(host, file, sizeof file);
    out.dos = Upper(ToSjis(dosPath));
    out.host = file;
    // Messages show the path as it was named, while the file is opened through what HomePath made
    // of it.
    out.display = host;
    return true;
  }
  // A DOS name: the library the program would open.
  out.dos = Upper(dos);
  // A variable's value that IsHostPathValue turned down has not been tested for a drive yet; an
  // argument that came through IsDos has.
  if (!IsDos(out.dos.c_str())) {
    BatchMessage("is not a DOS path (such as A:\\MENU.LB)", dos.c_str());
    return false;
  }
  char file[kHostPath];
  if (!HostPathOfDos(st, out.dos.c_str(), file, sizeof file)) {
    BatchMessage("Invalid drive specification", dos.c_str());
    return false;
  }
  out.host = file;
  out.display = file;
  return true;
}

bool ResolveNewToolLibrary(BatchState& st, const char* arg, ToolLibrary& out) {
  // A host path is found through its file: one that is not there yet is
  // made empty for the moment it takes to map its folder.
  bool made = false;
  if (arg && IsHostPathArgument(arg) && access(arg, F_OK) != 0) {
    // O_EXCL makes the open fail if the file has appeared since the access test, so `made` is true
    // only for a file created here, and the unlink below cannot remove someone else's.
    int fd = open(arg, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    made = fd >= 0;
    if (fd >= 0) close(fd);
  }
  const bool ok = ResolveToolLibrary(st, arg, out);
  // Removed whether or not the name was resolved, so a failure leaves no empty file behind.
  if (made) unlink(arg);
  return ok;
}

// The rewrite runs on a Machine of its own, given the drive roots of `st`, so that lib.dos leads
// to the same file there. A failure is printed here with the tool's name, and the caller needs
// only the result.
bool RewriteToolLibrary(const BatchState& st, const ToolLibrary& lib, const std::vector<unsigned char>& bytes,
                        const char* tool) {
  auto m = std::make_unique<Machine>();
  for (int d = 0; d < 26; ++d) DosSetDriveRoot(m->dos, d, DosDriveRoot(st.drives, d));
  Message failed{};
  if (RewriteFile(*m, lib.dos.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), &failed)) return true;
  char text[256];
  // One byte is held back from the conversion, so the terminator fits even when the text fills the
  // buffer.
  size_t n = SjisToUtf8(failed.text, static_cast<size_t>(failed.len), text, sizeof text - 1);
  text[n] = 0;
  if (m->dos.notKept) snprintf(text + n, sizeof text - n, " (%s)", m->dos.notKept);
  fprintf(stderr, "qk %s: %s: %s: nothing written\n", tool, lib.display.c_str(), text);
  return false;
}

// Both failures have already been reported when this returns false. errno is handed on directly
// after the failed read, before another call can change it.
bool OpenToolLibrary(BatchState& st, const char* arg, ToolLibrary& lib, std::vector<unsigned char>& bytes) {
  if (!ResolveToolLibrary(st, arg, lib)) return false;
  uint64_t size = 0;
  if (!ReadWholeFile(lib.host.c_str(), bytes, &size)) {
    SayUnreadable(lib.display.c_str(), errno, size);
    return false;
  }
  return true;
}

// Tells a library from the word that follows it on a command line. A single character counts only
// if `more` words follow and its QK_x is set and not empty: with QK_M set, "M 3" names a library,
// but "M" alone does not. A bare ".LB" is too short to count.
bool NamesLibrary(const char* w, bool more) {
  if (!w || !*w) return false;
  if (IsDos(w) || strchr(w, '/')) return true;
  const size_t n = strlen(w);
  if (n > 3 && strcasecmp(w + n - 3, ".LB") == 0) return true;
  if (n == 1 && more) {
    char name[] = "QK_?";
    name[3] = static_cast<char>(w[0] >= 'a' && w[0] <= 'z' ? w[0] - 32 : w[0]);
    const char* v = getenv(name);
    return v && *v;
  }
  return false;
}

namespace {

// The drives and the batch directory as a start of the menu takes them.
struct StartEnv {
  const char* drives[26];
  std::string batchDir;
  StartEnv(const BatchState& st, const char* dir) {
    for (int d = 0; d < 26; ++d) drives[d] = DosDriveRoot(st.drives, d);
    const char* tmp = getenv("QKTMP");
    // `dir` comes first, then QKTMP, then an empty string. Only QKTMP is converted, so `dir` has
    // to be in Shift-JIS already.
    batchDir = dir ? std::string(dir) : tmp ? ToSjis(tmp) : std::string();
  }
};

}  // namespace

std::unique_ptr<Program> LoadToolProgram(const BatchState& st, const ToolLibrary& lib,
                                         const std::vector<unsigned char>& bytes, const char* batchDir) {
  StartEnv env(st, batchDir);
  // `in` borrows its pointers from `lib`, `bytes` and `env`, so all three must outlive its use.
  CheckInput in{bytes.data(), bytes.size(), lib.dos.c_str(), env.batchDir.c_str(), env.drives, lib.display.c_str(),
                false};
  auto p = std::make_unique<Program>();
  p->texts = &CatalogueFromEnvironment();
  SetStartPaths(*p, in);
  LoadLibraryBytes(*p, bytes.data(), bytes.size());
  // The index is built from the loaded image, so the load has to come first.
  IndexLibrary(*p);
  return p;
}

std::vector<CheckFinding> ToolFindings(const BatchState& st, const ToolLibrary& lib,
                                       const std::vector<unsigned char>& bytes, bool pageFile) {
  StartEnv env(st, nullptr);
  // The findings quote the menu's messages as this account's menu shows them.
  const Catalogue& texts = CatalogueFromEnvironment();
  CheckInput in{bytes.data(), bytes.size(), lib.dos.c_str(), env.batchDir.c_str(), env.drives, lib.display.c_str(),
                pageFile, &texts};
  std::vector<CheckFinding> found = CheckLibrary(in);
  // The menu holds 39 characters of the library's path and refuses a longer one.
  if (!pageFile && lib.dos.size() > 39) {
    char text[256];
    char message[128];
    message[SjisToUtf8(texts.noLibrary.bytes, texts.noLibrary.len, message, sizeof message - 1)] = 0;
    snprintf(text, sizeof text, "the path has %zu characters: the menu takes at most 39 and ends with \"%s\"",
             lib.dos.size(), message);
    found.insert(found.begin(), CheckFinding{1, text});
  }
  return found;
}

// Returns the number of findings, so 0 means that nothing was printed.
size_t PrintCheck(const BatchState& st, const ToolLibrary& lib, const std::vector<unsigned char>& bytes,
                  bool pageFile, FILE* out) {
  const std::vector<CheckFinding> found = ToolFindings(st, lib, bytes, pageFile);
  for (const CheckFinding& f : found) fprintf(out, "%s:%u: %s\n", lib.display.c_str(), f.line, f.text.c_str());
  return found.size();
}

}  // namespace qk

/*
 * Supplies the script's events in order from nothing, a regular file held whole in memory, or a
 * stream read as it comes. ScriptOpen chooses the form, ScriptValidate parses a file ahead so that
 * a bad line is reported before the run, and ScriptNext then hands out one event a call. For a
 * regular file on an inherited descriptor, the descriptor's own offset carries the position from
 * pass to pass: ScriptNext moves only pos and eventEnd, and ScriptConsume writes eventEnd back.
 * ScriptClose is due after a failed ScriptOpen too, which may leave its file open.
 */
#include "platform/headless/script_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qk {

namespace {

// Scripts are small; this bounds what a wrong QKINPUT could make us read.
constexpr size_t kScriptFileMax = 64u << 20;

bool AllDigits(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// "line N: why: text", the text cut short and made printable.
void FormatBad(char* err, size_t cap, int lineNo, const char* why, const char* line, size_t len) {
  char shown[64];
  size_t n = 0;
  if (len > 0 && line[len - 1] == '\r') --len;
  // Stops at 60 characters, which leaves room for three dots and the end mark in the 64 bytes. A
  // line of exactly 60 is shown whole, without dots.
  for (size_t i = 0; i < len && n + 4 < sizeof shown; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    shown[n++] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  if (n + 4 >= sizeof shown && n < len) { shown[n++] = '.'; shown[n++] = '.'; shown[n++] = '.'; }
  shown[n] = '\0';
  std::snprintf(err, cap, "qk: QKINPUT line %d: %s: %s", lineNo, why, shown);
}

// The line starting at data[p]: its length without the LF, and where the
// next one starts.
size_t LineAt(const std::vector<char>& data, size_t p, size_t* next) {
  const void* lf = std::memchr(data.data() + p, '\n', data.size() - p);
  size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data.data()) : data.size();
  *next = lf ? end + 1 : end;
  return end - p;
}

bool ReadWhole(int fd, std::vector<char>& data, char* err, size_t cap) {
  size_t have = 0;
  data.resize(64 * 1024);
  for (;;) {
    // Ten doublings take 64 KiB to exactly kScriptFileMax, so the buffer never grows beyond it.
    if (have == data.size()) {
      if (data.size() >= kScriptFileMax) {
        std::snprintf(err, cap, "qk: QKINPUT: the event script is longer than %zu bytes", kScriptFileMax);
        return false;
      }
      data.resize(data.size() * 2);
    }
    // pread leaves the descriptor's offset alone. ScriptOpen reads that offset afterwards to find
    // where the last pass stopped; a plain read would have moved it to the end.
    ssize_t r = pread(fd, data.data() + have, data.size() - have, static_cast<off_t>(have));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      std::snprintf(err, cap, "qk: QKINPUT: cannot read the event script: %s", std::strerror(errno));
      return false;
    }
    if (r == 0) break;
    have += static_cast<size_t>(r);
  }
  data.resize(have);
  return true;
}

}  // namespace

int ScriptOpen(ScriptSource& s, const char* qkinput, char* err, size_t cap) {
  s.fd = -1;
  s.ownFd = s.stream = s.seekBack = false;
  s.data.clear();
  s.pos = s.eventEnd = 0;
  s.lineNo = 0;
  if (qkinput == nullptr || *qkinput == '\0') return 0;
  // Digits alone mean a descriptor, so a file named 3 has to be given as ./3.
  if (AllDigits(qkinput)) {
    errno = 0;
    long v = std::strtol(qkinput, nullptr, 10);
    if (errno != 0 || v > INT_MAX || fcntl(static_cast<int>(v), F_GETFD) < 0) {
      std::snprintf(err, cap, "qk: QKINPUT names descriptor %s, which is not open", qkinput);
      return 2;
    }
    s.fd = static_cast<int>(v);
  } else {
    s.fd = open(qkinput, O_RDONLY | O_CLOEXEC);
    if (s.fd < 0) {
      std::snprintf(err, cap, "qk: QKINPUT: cannot open %s: %s", qkinput, std::strerror(errno));
      return 2;
    }
    s.ownFd = true;
  }
  struct stat st;
  // Opening a folder for reading succeeds, so it has to be caught here.
  if (fstat(s.fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    std::snprintf(err, cap, "qk: QKINPUT: %s is a folder, not an event script", qkinput);
    return 2;
  }
  if (fstat(s.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    s.stream = true;
    return 0;
  }
  if (!ReadWhole(s.fd, s.data, err, cap)) return 2;
  if (!s.ownFd) {
    // An inherited descriptor starts where the previous pass stopped; the
    // lines before it still count for the line numbers.
    s.seekBack = true;
    off_t at = lseek(s.fd, 0, SEEK_CUR);
    // An offset beyond the data is held to its end, which gives an empty script; if the offset
    // cannot be had, the script starts at 0.
    s.pos = at < 0 ? 0 : static_cast<size_t>(at) > s.data.size() ? s.data.size() : static_cast<size_t>(at);
    for (size_t i = 0; i < s.pos; ++i)
      if (s.data[i] == '\n') ++s.lineNo;
  }
  s.eventEnd = s.pos;
  return 0;
}

int ScriptValidate(ScriptSource& s, ScriptSummary* sum, char* err, size_t cap) {
  *sum = {};
  // A stream cannot be read ahead without losing its lines, so the summary stays empty: its mouse
  // lines do not switch the driver on, and the snapshot folder is checked when a snapshot is
  // written.
  if (s.stream) return 0;
  ScriptEvent ev;
  const char* why;
  int lineNo = 0;
  // Starts at 0 rather than at pos: a mouse line used by an earlier pass still counts for this
  // one, while bad lines and snapshots matter only from pos on.
  for (size_t p = 0, next; p < s.data.size(); p = next) {
    size_t len = LineAt(s.data, p, &next);
    ++lineNo;
    LineKind k = ParseScriptLine(s.data.data() + p, len, &ev, &why);
    bool ahead = p >= s.pos;
    if (k == LineKind::Bad && ahead) {
      FormatBad(err, cap, lineNo, why, s.data.data() + p, len);
      return 2;
    }
    if (k != LineKind::Event) continue;
    if (ev.kind == EventKind::Mouse) sum->hasMouse = true;
    if (ev.kind == EventKind::Snap && ahead) sum->hasSnap = true;
  }
  return 0;
}

int ScriptNext(ScriptSource& s, ScriptEvent* ev, char* err, size_t cap) {
  const char* why;
  for (;;) {
    const char* text;
    size_t len;
    if (!s.stream) {
      if (s.pos >= s.data.size()) return 0;
      size_t next;
      len = LineAt(s.data, s.pos, &next);
      text = s.data.data() + s.pos;
      s.pos = next;
    } else {
      // One byte at a time, so nothing after this line leaves the pipe.
      len = 0;
      bool any = false;
      for (;;) {
        char c;
        ssize_t r = read(s.fd, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
          std::snprintf(err, cap, "qk: QKINPUT: cannot read the event script: %s", std::strerror(errno));
          return -1;
        }
        if (r == 0) break;
        any = true;
        if (c == '\n') break;
        if (len < sizeof s.line) s.line[len] = c;
        ++len;  // counts on past the buffer, so an overlong line is seen as one
      }
      // An empty line also has len 0; any tells it from the end of the input. A last line without
      // LF is still parsed.
      if (!any) return 0;
      text = s.line;
    }
    ++s.lineNo;
    // The extra byte allows for a CR, which ParseScriptLine drops. Anything longer is refused
    // unparsed, as s.line may hold only its beginning.
    LineKind k = len > kScriptLineMax + 1 ? LineKind::Bad : ParseScriptLine(text, len, ev, &why);
    if (len > kScriptLineMax + 1) why = "line too long";
    if (k == LineKind::Skip) continue;
    if (k == LineKind::Bad) {
      FormatBad(err, cap, s.lineNo, why, text, len < sizeof s.line ? len : sizeof s.line);
      return -1;
    }
    // Set at events only, so comments and blank lines after the last one are left for the next
    // pass to skip.
    s.eventEnd = s.pos;
    return 1;
  }
}

void ScriptConsume(ScriptSource& s) {
  if (s.seekBack) lseek(s.fd, static_cast<off_t>(s.eventEnd), SEEK_SET);
}

void ScriptConsumeAll(ScriptSource& s) {
  if (s.seekBack) lseek(s.fd, static_cast<off_t>(s.data.size()), SEEK_SET);
}

// An inherited descriptor stays open for the next pass. With fd back at -1, a second call does
// nothing.
void ScriptClose(ScriptSource& s) {
  if (s.ownFd && s.fd >= 0) close(s.fd);
  s.fd = -1;
  s.ownFd = false;
}

}  // namespace qk

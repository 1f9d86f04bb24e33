/*
 * Turns the message and path that an error end left in p.life into one line of text and picks
 * where it goes. ErrorSubject chooses the path for a message from the paths filled in so far, so
 * it needs to be called while they still describe the failed step. ReportErrorEnd starts from the
 * stored text, adds the host path or the reason there is none, then a hint, and hands the parts to
 * PrintErrorLine. That function joins them in one fixed buffer and writes it to stderr or to the
 * batch processor's descriptor.
 */
#include "app/error_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/pass.h"
#include "library/backup_hint.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "platform/tty/tty_term.h"

namespace qk {
namespace {

// Messages are compared by content, since a Message holds a pointer and a length; the length test
// comes first so that memcmp stays inside both texts.
bool Is(Message msg, const Message& other) {
  return msg.len == other.len && std::memcmp(msg.text, other.text, static_cast<size_t>(msg.len)) == 0;
}
template <size_t N>
bool Is(Message msg, const SjisText<N>& t) { return Is(msg, Msg(t)); }

void Copy(char* out, size_t cap, const char* s) { std::snprintf(out, cap, "%s", s); }

// Why no library was named: the variable the command tail's selector named,
// or QKLIB when the tail names none.
void NoLibraryReason(const Program& p, char* out, size_t cap) {
  const uint8_t* tail = p.m.dos.tail;
  // The count byte is cut to 127, the most text that fits beside it in a 128-byte tail.
  const int n = tail[0] > 127 ? 127 : tail[0];
  const uint8_t* text = tail + 1;
  int len = 0;
  while (len < n && text[len] != '\r') ++len;
  bool blank = true;
  for (int i = 0; i < len; ++i)
    if (text[i] != ' ') blank = false;
  if (blank) {
    Copy(out, cap, "no library named: QKLIB is not set and no library was given");
    return;
  }
  // The selector is the second byte: for the tail " b" it is 'b', and the line names QK_B. A
  // one-byte tail gives 0, which the next test turns away.
  const uint8_t sel = len > 1 ? text[1] : 0;
  if (sel <= 0x20 || sel == '=' || sel >= 0x7F) {
    Copy(out, cap, "no library named: the argument names no QK_x variable");
    return;
  }
  std::snprintf(out, cap, "no library named: QK_%c is not set", sel >= 'a' && sel <= 'z' ? sel - 32 : sel);
}

// write may take only part of the text, so the loop goes on from the first byte not taken; a
// signal causes a retry, other errors end it quietly.
void WriteAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

void ErrorSubject(const Program& p, Message msg, char* out, size_t cap) {
  const Paths& paths = p.paths;
  // A filled backupPath is taken to mean that a rewrite had begun; create and rename errors then
  // concern the library and not a batch file.
  const bool rewriting = paths.backupPath[0] != 0;
  out[0] = 0;
  if (Is(msg, Txt(p).runBatchNotCreated)) {
    Copy(out, cap, paths.runBatchPath[0] ? paths.runBatchPath : paths.batchDir);
  } else if (Is(msg, Txt(p).createError)) {
    Copy(out, cap, rewriting ? paths.libPath : paths.launcherPath[0] ? paths.launcherPath : paths.batchDir);
  } else if (Is(msg, Txt(p).batchNotWritten)) {
    Copy(out, cap, p.exec.tempPath[0] ? p.exec.tempPath : p.exec.itemName);
  } else if (Is(msg, Txt(p).renameError)) {
    Copy(out, cap, rewriting ? paths.libPath : paths.runBatchPath);
  } else if (Is(msg, Txt(p).noPageFile) || (Is(msg, Txt(p).readError) && p.life.handles[kPageFile] != 0)) {
    Copy(out, cap, p.pages.filePath[0] ? p.pages.filePath : p.pages.dir);
  } else {  // the library's own messages
    Copy(out, cap, paths.libPath);
  }
}

void PrintErrorLine(Message msg, const char* dosPath, const char* hostPath, const char* hint, int fd,
                    const char* prefix) {
  char line[4 * kHostPath + 512];
  size_t n = 0;
  auto add = [&](const char* s, size_t len) {
    // n stays at most sizeof line - 1, so the subtraction cannot wrap, and text that is too long
    // is cut.
    if (n + len >= sizeof line) len = sizeof line - 1 - n;
    std::memcpy(line + n, s, len);
    n += len;
  };
  auto addText = [&](const char* s) { add(s, std::strlen(s)); };
  auto addSjis = [&](const uint8_t* s, size_t len) {
    char utf8[1024];
    add(utf8, SjisToUtf8(s, len, utf8, sizeof utf8));
  };
  addText(prefix);
  addText("qk_exe: ");
  addSjis(msg.text, static_cast<size_t>(msg.len));
  if (dosPath && *dosPath) {
    addText(": ");
    addSjis(reinterpret_cast<const uint8_t*>(dosPath), std::strlen(dosPath));
  }
  if (hostPath && *hostPath) {
    addText(" (");
    addText(hostPath);
    addText(")");
  }
  if (hint && *hint) {
    addText("; ");
    addText(hint);
  }
  addText("\n");
  WriteAll(fd < 0 ? 2 : fd, line, n);
}

void ReportErrorEnd(const Program& p) {
  if (p.life.errorLen == 0) return;
  const Message msg{p.life.errorText, p.life.errorLen};
  const char* dos = p.life.errorPath;
  char host[kHostPath] = "";
  if (std::strcmp(dos, "_._") == 0) {
    dos = "";  // the placeholder: no usable library path
    if (p.paths.libPathBad)
      Copy(host, sizeof host, "the library's path has more than 39 characters or a control character");
    else
      NoLibraryReason(p, host, sizeof host);
  } else if (*dos == 0 && p.paths.batchDirBad) {
    Copy(host, sizeof host, "QKTMP has more than 27 characters or a control character");
  } else if (*dos && !ResolveDosPath(p.m.dos, dos, host, sizeof host, true)) {
    Copy(host, sizeof host, "its drive is not mapped");
  }
  // A missing library whose content waits under another name: the line
  // says where, and how to put it back.
  char hint[3 * kHostPath] = "";
  if (Is(msg, Txt(p).noLibrary)) LibraryBackupHint(p, hint, sizeof hint);
  // A rewrite that stopped rather than give the new file less than the
  // old one had says what it could not keep.
  if (p.m.dos.notKept && hint[0] == 0) Copy(hint, sizeof hint, p.m.dos.notKept);
  int endFd = -1;
  const char* fd = std::getenv(kEndFdVariable);
  if (fd && *fd) {
    char* end = nullptr;
    long n = std::strtol(fd, &end, 10);
    // The whole value must be a number: "7x" is refused, and so are 0 to 2, the standard streams.
    if (*end == 0 && n > 2 && n < 1024) endFd = static_cast<int>(n);
  }
  if (endFd >= 0 && isatty(2) && TtyLoopHoldsScreen(2)) {
    PrintErrorLine(msg, dos, host, hint, endFd, "E");
    return;
  }
  // The line goes out before the "E", so it is already on stderr when the batch processor hears of
  // the error.
  PrintErrorLine(msg, dos, host, hint);
  if (endFd >= 0 && write(endFd, "E", 1) < 0) return;
}

}  // namespace qk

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

namespace qk {
namespace {

bool Is(Message msg, const Message& other) {
  return msg.len == other.len && std::memcmp(msg.text, other.text, static_cast<size_t>(msg.len)) == 0;
}
template <size_t N>
bool Is(Message msg, const SjisText<N>& t) { return Is(msg, Msg(t)); }

void Copy(char* out, size_t cap, const char* s) { std::snprintf(out, cap, "%s", s); }

void WriteAll(const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(2, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

void ErrorSubject(const Program& p, Message msg, char* out, size_t cap) {
  const Paths& paths = p.paths;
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

void PrintErrorLine(Message msg, const char* dosPath, const char* hostPath, const char* hint) {
  char line[4 * kHostPath + 512];
  size_t n = 0;
  auto add = [&](const char* s, size_t len) {
    if (n + len >= sizeof line) len = sizeof line - 1 - n;
    std::memcpy(line + n, s, len);
    n += len;
  };
  auto addText = [&](const char* s) { add(s, std::strlen(s)); };
  auto addSjis = [&](const uint8_t* s, size_t len) {
    char utf8[1024];
    add(utf8, SjisToUtf8(s, len, utf8, sizeof utf8));
  };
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
  WriteAll(line, n);
}

void ReportErrorEnd(const Program& p) {
  if (p.life.errorLen == 0) return;
  const Message msg{p.life.errorText, p.life.errorLen};
  const char* dos = p.life.errorPath;
  char host[kHostPath] = "";
  if (std::strcmp(dos, "_._") == 0) {
    dos = "";  // the placeholder: no usable library path
    Copy(host, sizeof host,
         p.paths.libPathBad ? "the library's path has more than 39 characters or a control character"
                            : "no library named: set QKLIB or give one");
  } else if (*dos == 0 && p.paths.batchDirBad) {
    Copy(host, sizeof host, "QKTMP has more than 27 characters or a control character");
  } else if (*dos && !ResolveDosPath(p.m.dos, dos, host, sizeof host, true)) {
    Copy(host, sizeof host, "its drive is not mapped");
  }
  // A missing library whose content waits under another name: the line
  // says where, and how to put it back.
  char hint[3 * kHostPath] = "";
  if (Is(msg, Txt(p).noLibrary)) LibraryBackupHint(p, hint, sizeof hint);
  PrintErrorLine(msg, dos, host, hint);
  const char* fd = std::getenv(kEndFdVariable);
  if (fd && *fd) {
    char* end = nullptr;
    long n = std::strtol(fd, &end, 10);
    if (*end == 0 && n > 2 && n < 1024 && write(static_cast<int>(n), "E", 1) < 0) return;
  }
}

}  // namespace qk

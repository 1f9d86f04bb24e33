/*
 * Locates the running program's folder through /proc/self/exe and derives a companion file's path
 * from it, asking the file system anew on each call.
 */
#include "platform/install_layout.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#ifndef QK_BIN_TO_LIBEXEC
#define QK_BIN_TO_LIBEXEC "../libexec/qk"
#endif

namespace qk {

bool ProgramFolder(char* out, size_t cap) {
  if (cap < 2) return false;
  ssize_t n = readlink("/proc/self/exe", out, cap - 1);
  // readlink neither terminates the text nor reports truncation, so a result filling all cap - 1
  // bytes counts as cut off.
  if (n <= 0 || static_cast<size_t>(n) >= cap - 1) return false;
  out[n] = '\0';
  char* slash = std::strrchr(out, '/');
  if (slash == nullptr) return false;
  if (slash == out) slash[1] = '\0';  // a program in "/"
  else *slash = '\0';
  return true;
}

bool OwnFilePath(const char* file, char* out, size_t cap) {
  char dir[4096];
  if (!ProgramFolder(dir, sizeof dir)) return false;
  // Only the root folder ends at index 1, and it already has its slash.
  const char* sep = dir[1] == '\0' ? "" : "/";
  int n = std::snprintf(out, cap, "%s%s%s", dir, sep, file);
  if (n <= 0 || static_cast<size_t>(n) >= cap) return false;
  if (access(out, F_OK) == 0) return true;
  char installed[4096];
  n = std::snprintf(installed, sizeof installed, "%s%s%s/%s", dir, sep, QK_BIN_TO_LIBEXEC, file);
  // Without a usable installed path, out keeps the path beside the program.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof installed || access(installed, F_OK) != 0) return true;
  if (static_cast<size_t>(n) >= cap) return false;
  std::memcpy(out, installed, static_cast<size_t>(n) + 1);
  return true;
}

}  // namespace qk

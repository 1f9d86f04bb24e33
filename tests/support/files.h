// Whole files as bytes, for tests that check what the programs wrote.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace qk::test {

// A whole file's bytes ("" when it cannot be read). A file that goes away
// while it is read counts as unreadable: a /proc file of a process that
// ends mid-read fails with ESRCH, which is an answer, not a fault.
inline std::string ReadFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.clear();
      break;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}
// The bytes as the whole file (created or emptied first).
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
inline bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
// One word for /bin/sh, quoted so nothing in it is taken as syntax.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace qk::test

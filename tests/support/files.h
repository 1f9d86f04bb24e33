// Whole files as bytes, for tests that check what the programs wrote.
#pragma once
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace qk::test {

// A whole file's bytes ("" when it cannot be read).
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  try {
    return std::string(std::istreambuf_iterator<char>(in), {});
  } catch (const std::ios_base::failure&) {  // a /proc file whose process ended meanwhile
    return "";
  }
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

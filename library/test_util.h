// Shared helpers of the library tests: a fresh program and library bytes.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "library/loader.h"

namespace qk::test {

inline std::unique_ptr<Program> NewProgram() {
  auto p = std::make_unique<Program>();
  ProgramReset(*p);
  return p;
}

// Lines joined with CR LF, each line ended, then the end mark.
inline std::string LibText(std::initializer_list<std::string> lines, bool endMark = true) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  if (endMark) s += '\x1A';
  return s;
}

inline void Load(Program& p, const std::string& bytes) {
  LoadLibraryBytes(p, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  IndexLibrary(p);
}

inline int ItemCount(const Program& p) {
  int n = 0;
  while (n < kItems && p.lib.items[n].line != 0) ++n;
  return n;
}

}  // namespace qk::test

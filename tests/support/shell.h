// The tests' shell steps whose exit status no test judges: the clean-up of
// a scratch tree, and commands whose effect the test checks by what they
// leave behind (a captured screen, a sent key).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace qk {

// A clean-up that fails fails no test.
inline void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

inline void RunUnchecked(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    // judged by what follows, if at all
  }
}

}  // namespace qk

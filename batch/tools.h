// qk's library tools: `qk check` and `qk edit`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch.h"

namespace qk {

// A library named as `qk` names it: a selector letter (QK_x), a DOS path,
// a host path, or nothing (QKLIB).
struct ToolLibrary {
  std::string host;     // host path of the file
  std::string dos;      // DOS path as the program holds it (Shift-JIS, upper case)
  std::string display;  // the name findings and messages show
};

// False with a message on stderr when the name cannot be resolved. A host
// path outside every mapped drive gets a drive letter of its own for its
// folder, as the loop gives it (HostLibraryArgument).
bool ResolveToolLibrary(BatchState& st, const char* arg, ToolLibrary& out);

// Runs the check over bytes and prints the findings as "NAME:LINE: text" to
// `out`; returns how many there were.
size_t PrintCheck(const BatchState& st, const ToolLibrary& lib, const std::vector<unsigned char>& bytes,
                  bool pageFile, FILE* out);

// The most the tools read of a file: a library's image holds 57,344 bytes,
// and a file grown past that by hand is still worth checking; anything
// larger is no library.
inline constexpr size_t kToolReadCap = 1 << 20;

// Reads a regular file whole, without waiting on a FIFO or a device; false
// (errno set) when it cannot, EFBIG with *size set when it is larger than
// cap (nothing of it then read).
bool ReadWholeFile(const char* path, std::vector<unsigned char>& out, uint64_t* size = nullptr,
                   size_t cap = kToolReadCap);
// The one line saying why ReadWholeFile failed for the file shown as name.
void SayUnreadable(const char* name, int err, uint64_t size);

// `qk check [LIBRARY]` and `qk edit [LIBRARY] [+LINE] [PAGEFILE]`, the
// words after the command in argv; each returns the exit status.
int CheckCommand(BatchState& st, int argc, const char* const* argv);
int EditCommand(BatchState& st, int argc, const char* const* argv);

// "check" or "edit" as the first word (any case): the tool's command;
// nullptr otherwise.
using ToolMain = int (*)(BatchState&, int, const char* const*);
ToolMain FindTool(const char* word);

}  // namespace qk

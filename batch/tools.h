// qk's library tools: `qk check`, `qk edit`, `qk list`, `qk run`, `qk add`
// and `qk import`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "library/check.h"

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

// The check's findings for the bytes as the library `lib` (a page file
// when `pageFile`).
std::vector<CheckFinding> ToolFindings(const BatchState& st, const ToolLibrary& lib,
                                       const std::vector<unsigned char>& bytes, bool pageFile);
// Runs the check over bytes and prints the findings as "NAME:LINE: text" to
// `out`; returns how many there were.
size_t PrintCheck(const BatchState& st, const ToolLibrary& lib, const std::vector<unsigned char>& bytes,
                  bool pageFile, FILE* out);

// Writes the bytes as the library the way `qk edit` writes it back: the
// old file kept as its backup, the new one put in place whole. False after
// one line on stderr.
bool RewriteToolLibrary(const BatchState& st, const ToolLibrary& lib, const std::vector<unsigned char>& bytes,
                        const char* tool);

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

// ResolveToolLibrary for a library that may not exist yet.
bool ResolveNewToolLibrary(BatchState& st, const char* arg, ToolLibrary& out);

// ResolveToolLibrary and ReadWholeFile, with one line on stderr when
// either fails.
bool OpenToolLibrary(BatchState& st, const char* arg, ToolLibrary& lib, std::vector<unsigned char>& bytes);

struct Program;
// The library loaded and indexed as a start of the menu loads it, with the
// paths that start derives (library folder, batch directory `batchDir` in
// Shift-JIS, empty for QKTMP's, the drives).
std::unique_ptr<Program> LoadToolProgram(const BatchState& st, const ToolLibrary& lib,
                                         const std::vector<unsigned char>& bytes, const char* batchDir = nullptr);

// The first lines of a new library, UTF-8 with LF: its resume record and
// the setting lines with their defaults.
std::string NewLibraryHead();

// Whether the first of the words names a library rather than an item or a
// title: a DOS path, a host path (a "/" or the .LB extension), or a selector
// letter whose QK_x is set when more words follow.
bool NamesLibrary(const char* word, bool more);

// The tools, the words after the command in argv; each returns the exit
// status.
int CheckCommand(BatchState& st, int argc, const char* const* argv);
int EditCommand(BatchState& st, int argc, const char* const* argv);
int ListCommand(BatchState& st, int argc, const char* const* argv);
int RunCommand(BatchState& st, int argc, const char* const* argv);
int AddCommand(BatchState& st, int argc, const char* const* argv);
int ImportCommand(BatchState& st, int argc, const char* const* argv);

using ToolMain = int (*)(BatchState&, int, const char* const*);
// Every `qk` subcommand: its word, its command and its synopsis line
// (qk --help, the argument check and the completion read them).
struct ToolEntry {
  const char* name;
  ToolMain main;
  const char* synopsis;
};
extern const ToolEntry kTools[];
extern const size_t kToolCount;

// A tool's word as the first word (any case): the tool's command; nullptr
// otherwise.
ToolMain FindTool(const char* word);

}  // namespace qk

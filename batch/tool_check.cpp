// qk check [LIBRARY]: the library check's findings, one a line, as
// compilers print theirs.
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "batch/tools.h"

namespace qk {

namespace {

constexpr const char* kCheckUsage =
    "usage: qk check [LIBRARY]\n"
    "Prints, one a line as FILE:LINE: message, everything in the library (or\n"
    "page file) that the menu will do differently from how it reads. LIBRARY\n"
    "is named as for qk (a selector letter, a DOS path, a host path); QKLIB\n"
    "without one. Exit status: 0 nothing found, 1 something found, 2 the file\n"
    "cannot be read.\n";

}  // namespace

int CheckCommand(BatchState& st, int argc, const char* const* argv) {
  if (argc > 1 && strcmp(argv[1], "--help") == 0) {
    fputs(kCheckUsage, stdout);
    return 0;
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    fputs(kCheckUsage, stderr);
    return 2;
  }
  ToolLibrary lib;
  std::vector<unsigned char> bytes;
  if (!OpenToolLibrary(st, argc > 1 ? argv[1] : nullptr, lib, bytes)) return 2;
  // A page file begins with its page line; a library with its record.
  const bool pageFile = !bytes.empty() && bytes[0] == '*';
  return PrintCheck(st, lib, bytes, pageFile, stdout) > 0 ? 1 : 0;
}

}  // namespace qk

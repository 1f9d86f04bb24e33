/*
 * Answers the help and version options and turns down any other argument that begins with a dash.
 * Help and version go to stdout with code 0, an unknown option to stderr with code 2.
 */
#include "app/host_options.h"

#include <cstdio>
#include <cstring>

namespace qk {
namespace {

constexpr const char* kUsage =
    "usage: qk_exe [LIBRARY]\n"
    "One pass of the QK menu: shows the library, writes the launcher QK.BAT and\n"
    "the run batch QK$.BAT in the batch folder (QKTMP) and ends. The batch\n"
    "processor qk runs it in a loop; start qk, not qk_exe.\n"
    "LIBRARY is a selector letter (the library named by QK_x) or a DOS path\n"
    "such as A:\\MENU.LB; without it, QKLIB names the library.\n"
    "\n"
    "Exit codes: 0 an item runs or the library was rewritten, 1 ESC or an error\n"
    "(its line on stderr), 2 the display or the input script failed, 3 the run\n"
    "batch could not be written and ESC gave up.\n";

}  // namespace

int HostOptions(int argc, const char* const* argv) {
  // Only the first argument is looked at. An empty one has 0 as its first character, so it counts
  // as no option.
  if (argc < 2 || argv[1][0] != '-') return -1;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0) {
    std::printf("qk_exe %s\n", QK_VERSION);
    return 0;
  }
  std::fprintf(stderr, "qk_exe: unknown option %s (see qk_exe --help)\n", argv[1]);
  return 2;
}

}  // namespace qk

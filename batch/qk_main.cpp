// qk: the batch processor that runs the launcher loop, as typing QK on DOS
// did. qk [ARG] runs QK.BAT of the batch directory with ARG as %1.
#include <cstdio>
#include <cstring>
#include <memory>

#include "batch/batch.h"

namespace {

constexpr const char* kUsage =
    "usage: qk [LIBRARY]\n"
    "Runs the QK menu loop: QK.BAT in the batch directory (QKTMP), with\n"
    "LIBRARY as its first argument: a selector letter (QK_x) or a DOS path\n"
    "such as A:\\MENU.LB. With nothing configured, drive A is\n"
    "$XDG_DATA_HOME/qk (~/.local/share/qk) with a starter library.\n"
    "\n"
    "Environment: QKDRIVE_A..QKDRIVE_Z (host folder of each drive), QKTMP\n"
    "(batch directory, default A:\\TMP\\), QKLIB (library, default A:\\MENU.LB),\n"
    "QKDISPLAY (tty, window, headless), EDITOR (the editor item).\n"
    "Ctrl+C stops the running command; the loop goes on. ESC on the menu ends it.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-') {
    if (strcmp(argv[1], "--help") == 0) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (strcmp(argv[1], "--version") == 0) {
      printf("qk %s\n", qk::BatchVersion());
      return 0;
    }
    fprintf(stderr, "qk: unknown option %s (see qk --help)\n", argv[1]);
    return 2;
  }
  // Ctrl+C belongs to the running command; the loop goes on after it.
  qk::InstallBreakHandler();
  if (!qk::FreshSetup()) return 1;
  auto st = std::make_unique<qk::BatchState>();
  qk::BatchInit(*st);
  return qk::RunLauncher(*st, argc, argv);
}

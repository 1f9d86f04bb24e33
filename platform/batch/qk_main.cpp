// qk: the batch processor that runs the launcher loop, as typing QK on DOS
// did. qk [ARG] runs QK.BAT of the batch directory with ARG as %1.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/batch/batch.h"
#include "platform/batch/tools.h"

namespace {

constexpr const char* kUsage =
    "usage: qk [LIBRARY]\n"
    "       qk check [LIBRARY]\n"
    "       qk edit [LIBRARY] [+LINE] [PAGEFILE]\n"
    "Runs the QK menu loop: QK.BAT in the batch directory (QKTMP), with\n"
    "LIBRARY as its first argument: a selector letter (QK_x) or a DOS path\n"
    "such as A:\\MENU.LB. With nothing configured, drive A is\n"
    "$XDG_DATA_HOME/qk (~/.local/share/qk) with a starter library.\n"
    "\n"
    "Environment: QKDRIVE_A..QKDRIVE_Z (host folder of each drive), QKTMP\n"
    "(batch directory, default A:\\TMP\\), QKLIB (library, default A:\\MENU.LB),\n"
    "QKDISPLAY (tty, window, headless), EDITOR (the editor item).\n"
    "Ctrl+C stops the running command; the loop goes on. ESC on the menu ends it.\n"
    "\n"
    "qk check prints what in the library the menu will do differently from how\n"
    "it reads (FILE:LINE: message; exit 1 when it finds something). qk edit opens\n"
    "it in $VISUAL or $EDITOR as UTF-8 and writes it back as Shift-JIS with a\n"
    "backup. qk check --help and qk edit --help say more.\n";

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
  if (qk::ToolMain tool = argc > 1 ? qk::FindTool(argv[1]) : nullptr) {
    // A host path needs no drive set up; everything else is named as the
    // loop names it.
    const char* a = argc > 2 ? argv[2] : "";
    const bool hostPath = a[0] != 0 && a[0] != '-' && a[0] != '+' && a[1] != 0 && a[1] != ':';
    if (!hostPath && !qk::FreshSetup()) return 2;
    auto st = std::make_unique<qk::BatchState>();
    qk::BatchInit(*st);
    return tool(*st, argc - 1, argv + 1);
  }
  // Ctrl+C belongs to the running command; the loop goes on after it.
  qk::InstallBreakHandler();
  if (!qk::FreshSetup()) return 1;
  auto st = std::make_unique<qk::BatchState>();
  qk::BatchInit(*st);
  return qk::RunLauncher(*st, argc, argv);
}

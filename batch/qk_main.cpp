// qk: the batch processor that runs the launcher loop, as typing QK on DOS
// did. qk [ARG] runs QK.BAT of the batch directory with ARG as %1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "batch/batch.h"
#include "batch/tools.h"
#include "batch/window_loop.h"

namespace {

constexpr const char* kUsage =
    "usage: qk [--window] [LIBRARY]\n"
    "       qk check [LIBRARY]\n"
    "       qk edit [--force] [LIBRARY] [+LINE] [PAGEFILE]\n"
    "       qk list [LIBRARY] [--format text|tsv|json]\n"
    "       qk run [--dry-run] [LIBRARY] ITEM [PARAMETER...]\n"
    "       qk add [LIBRARY] [--page N] [--label L] TITLE -- COMMAND-LINE...\n"
    "       qk add [LIBRARY] --editor\n"
    "       qk import [--into LIBRARY] [--force] [--lossy] [--desktop] SOURCE...\n"
    "       qk -h|--help, qk -V|--version\n"
    "Runs the QK menu loop: QK.BAT in the batch directory (QKTMP), with\n"
    "LIBRARY as its first argument: a selector letter (QK_x), a DOS path\n"
    "such as A:\\MENU.LB, or a host path such as ./WORK.LB. With nothing\n"
    "configured, drive A is $XDG_DATA_HOME/qk (~/.local/share/qk) with a\n"
    "starter library.\n"
    "\n"
    "Environment: QKDRIVE_A..QKDRIVE_Z (host folder of each drive), QKTMP\n"
    "(batch directory; unset: a folder of this loop's own), QKLIB (library,\n"
    "default A:\\MENU.LB; QKLIB and QK_x may be host paths too), QKDISPLAY (tty,\n"
    "window, headless), NO_COLOR (no colours), EDITOR (the editor item).\n"
    "The loop keeps its session on the terminal's alternate screen; with output\n"
    "redirected the menu is drawn on the controlling terminal.\n"
    "Ctrl+C stops the running command and the menu comes back. ESC on the\n"
    "menu ends the loop. Exit codes: 0 after ESC, 1 after an error, 2 on a\n"
    "usage error, 128+N after signal N.\n"
    "\n"
    "  --window   the loop in a window of its own (QKDISPLAY=window): the menu\n"
    "             and the commands it runs share its screen\n"
    "\n"
    "qk check prints what in the library the menu will do differently from how\n"
    "it reads (FILE:LINE: message; exit 1 when it finds something). qk edit opens\n"
    "it in $VISUAL or $EDITOR as UTF-8 and writes it back as Shift-JIS with a\n"
    "backup. qk list prints the items (text, tsv for fzf/rofi/dmenu, json); qk\n"
    "run runs one item as RETURN on the menu does, without the menu; qk add puts\n"
    "an item at a page's first free row, writing the filler lines for it; qk\n"
    "import makes a library from .desktop files, a title<TAB>command list or an\n"
    "mc user menu. Each command's --help says more.\n"
    "See qk(1) and qk-library(5).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--window") == 0) {
    setenv("QKDISPLAY", "window", 1);
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  // An option starts with "-"; a library is a selector letter, a DOS path
  // or a host path (./-NAME for a name that starts with "-").
  if (argc > 1 && argv[1][0] == '-') {
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (strcmp(argv[1], "--version") == 0 || strcmp(argv[1], "-V") == 0) {
      printf("qk %s\n", qk::BatchVersion());
      return 0;
    }
    fprintf(stderr, "qk: unknown option %s (see qk --help)\n", argv[1]);
    return 2;
  }
  // A word the loop cannot take is told before anything is set up or shown.
  if (int code = qk::CheckLoopArguments(argc, argv); code != 0) return code;
  if (!(argc > 1 && qk::FindTool(argv[1]) != nullptr) && qk::WantsLoopWindow()) {
    // The window's owner returns once the loop has ended; the loop itself
    // goes on below, inside the window (the tools never take one).
    int code = qk::RunLoopWindow();
    if (code >= 0) return code;
  }
  // Every child gets the terminal while it runs, so Ctrl+C reaches the
  // command alone; signals sent to qk are passed on to it.
  qk::SaveTerminal();
  qk::InstallSignalHandlers();
  if (qk::ToolMain tool = argc > 1 ? qk::FindTool(argv[1]) : nullptr) {
    // A host path needs no drive set up; everything else is named as the
    // loop names it.
    if (!(argc > 2 && qk::IsHostPathArgument(argv[2])) && !qk::FreshSetup()) return 2;
    auto st = std::make_unique<qk::BatchState>();
    qk::BatchInit(*st);
    return tool(*st, argc - 1, argv + 1);
  }
  if (!qk::FreshSetup()) return 1;
  auto st = std::make_unique<qk::BatchState>();
  qk::BatchInit(*st);
  // The program's variables are Shift-JIS inside: one that cannot be is
  // refused before anything is made or run.
  if (!qk::CheckHostEnvironment(*st)) return 2;
  if (!qk::PrepareBatchFolder(*st)) {
    qk::ReleaseBatchFolder(*st);
    return 1;
  }
  char dosPath[qk::kHostPath];
  const char* args[qk::kBatchArgs + 1] = {};
  int n = 0;
  for (; n < argc && n < qk::kBatchArgs; ++n) args[n] = argv[n];
  int code = qk::HostLibraryVariable(*st, argc > 1 ? argv[1] : nullptr);
  if (code == 0 && argc > 1 && qk::IsHostPathArgument(argv[1])) {
    code = qk::HostLibraryArgument(*st, argv[1], dosPath, sizeof dosPath);
    args[1] = dosPath;
  }
  if (code == 0) {
    qk::EnterLoopScreen();
    code = qk::RunLauncher(*st, n, args);
    qk::LeaveLoopScreen();
  }
  qk::ReleaseBatchFolder(*st);
  return code;
}

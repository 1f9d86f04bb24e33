// The batch loop and the start of the launcher: `qk [ARG]` is what typing
// QK on DOS was.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/batch.h"
#include "core/ends.h"
#include "platform/install_layout.h"
#include "platform/sjis.h"

namespace qk {
namespace {

// Bytes 0 to 25 of QK.BAT are the same in every form the program writes:
// "ECHO OFF", "CLS" and "QK_EXE %1", each with CR LF. Line 4 begins here.
constexpr long kLauncherLine4 = 26;

constexpr char kLauncherStart[] = "ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n";
static_assert(sizeof kLauncherStart - 1 == kLauncherLine4);

enum class Launcher { Missing, Broken, Text };

// What QK.BAT holds. A file that is empty, stops inside lines 1 to 3 or
// holds NUL bytes is a launcher whose writer died on the way (a kill, a
// crash before the disk had it): run, it would do nothing and the loop
// would end having run nothing, so it is written anew. Any other text is a
// batch file, run as DOS runs it.
Launcher LauncherState(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Launcher::Missing;
  struct stat sb;
  char head[512];
  ssize_t n = -1;
  if (fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode)) {
    do n = pread(fd, head, sizeof head, 0); while (n < 0 && errno == EINTR);
  }
  close(fd);
  if (n < 0) return Launcher::Missing;
  size_t got = static_cast<size_t>(n);
  if (got < static_cast<size_t>(kLauncherLine4) && memcmp(head, kLauncherStart, got) == 0) return Launcher::Broken;
  return memchr(head, 0, got) ? Launcher::Broken : Launcher::Text;
}

}  // namespace

const char* BatchVersion() { return QK_VERSION; }

void LoadDrives(BatchState& st) {
  char name[] = "QKDRIVE_A";
  for (int d = 0; d < 26; ++d) {
    name[8] = static_cast<char>('A' + d);
    const char* v = getenv(name);
    char root[kHostPath];
    snprintf(root, sizeof root, "%s", v ? v : "");
    size_t n = strlen(root);
    while (n > 1 && root[n - 1] == '/') root[--n] = 0;
    DosSetDriveRoot(st.drives, d, root);
  }
  st.drives.defaultDrive = 'A';
}

void BatchInit(BatchState& st) {
  st.depth = 0;
  st.echo = true;
  st.lastStatus = 0;
  st.lastPassError = false;
  st.stopped = false;
  st.lockFd = -1;
  st.privateFolder[0] = 0;
  st.loopSet = false;
  st.once = false;
  LoadDrives(st);
  const char* over = getenv("QK_EXE_OVERRIDE");
  if (over && *over) {
    snprintf(st.exePath, sizeof st.exePath, "%s", over);
  } else if (!OwnFilePath("qk_exe", st.exePath, sizeof st.exePath)) {
    snprintf(st.exePath, sizeof st.exePath, "./qk_exe");
  }
}

void StopLoop(BatchState& st, const char* text, const char* what) {
  BatchMessage(text, what);
  st.stopped = true;
  st.depth = 0;
}

void RunMenu(BatchState& st, char* const argv[]) {
  ForgetKeptLines();  // what came before this pass was seen on its screen
  ChildEnd e = SpawnWait(st.exePath, argv, true, &st);
  st.lastStatus = e.status;
  st.lastPassError = e.status == 1 && e.errorEnd;
  if (e.status == 0 || e.status == 1) return;
  if (PendingSignal() != 0) {  // the signal was qk's, the pass only went with it
    st.depth = 0;
    return;
  }
  // Whatever run batch is on disk belongs to an earlier pass.
  char text[160];
  if (e.status < 0)
    snprintf(text, sizeof text, "cannot start the menu program (%s); the loop stops", strerror(e.startErrno));
  else if (e.signal != 0)
    snprintf(text, sizeof text, "the menu program was killed by signal %d (%s); the loop stops", e.signal,
             sigabbrev_np(e.signal) ? sigabbrev_np(e.signal) : "?");
  else if (e.status == kExitGaveUp)
    snprintf(text, sizeof text,
             "the menu program could not write QK$.BAT in the batch folder and ESC gave up; the loop stops");
  else
    snprintf(text, sizeof text, "the menu program ended with exit code %d; the loop stops", e.status);
  StopLoop(st, text, st.exePath);
}

void AbandonRunBatch(BatchState& st) {
  if (st.once) {
    st.depth = 0;
    return;
  }
  // What the run batch's last line does: the launcher again, no argument.
  char path[kHostPath];
  if (!LauncherPath(st, path, sizeof path)) {
    StopLoop(st, "Batch file missing", "QK.BAT");
    return;
  }
  st.depth = 1;
  BatchFrame& f = st.frames[0];
  snprintf(f.path, sizeof f.path, "%s", path);
  f.offset = 0;
  f.launcher = true;
  for (int& a : f.argStart) a = -1;
  memcpy(f.args, "QK", 3);
  f.argStart[0] = 0;
}

void RunBatch(BatchState& st) {
  uint8_t raw[kLauncherLineMax + 1];
  static_assert(sizeof(BatchLine) < 64 * 1024);
  BatchLine line;
  while (st.depth > 0) {
    if (int sig = PendingSignal()) {
      if (sig == SIGINT) BatchMessage("Batch job terminated (Ctrl+C)");
      st.depth = 0;
      break;
    }
    BatchFrame& f = st.frames[st.depth - 1];
    size_t len = 0;
    long next = 0;
    bool missing = false;
    bool got = ReadBatchLine(st.files, f.path, f.offset, raw, sizeof raw, &len, &next, &missing);
    if (missing) {  // DOS ends every batch level here
      StopLoop(st, "Batch file missing", f.path);
      break;
    }
    if (!got) {
      --st.depth;
      continue;
    }
    // A cut line is not run: a command that lost its end may do harm. The
    // launcher's line 4 carries the 127 bytes the parameter prompt takes.
    bool line4 = f.launcher && f.offset == kLauncherLine4;
    f.offset = next;
    if (len > static_cast<size_t>(line4 ? kLauncherLineMax : kBatchLineMax)) {
      BatchMessage("Line too long", f.path);
      continue;
    }
    if (!ExpandLine(st, &f, raw, len, line)) {
      BatchMessage("Line too long", f.path);
      continue;
    }
    ExecuteLine(st, line, false);
  }
  CloseBatchFiles(st.files);
}

// The launcher as the only frame, read from `offset`, with no arguments yet.
static BatchFrame& BeginLauncher(BatchState& st, const char* path, long offset) {
  st.depth = 1;
  BatchFrame& f = st.frames[0];
  snprintf(f.path, sizeof f.path, "%s", path);
  f.offset = offset;
  f.launcher = true;
  for (int& a : f.argStart) a = -1;
  return f;
}

int RunLauncher(BatchState& st, int argc, const char* const* argv) {
  // The arguments come from a UTF-8 terminal; the batch files and the
  // program speak Shift-JIS.
  BatchLine args;
  args.len = 0;
  const char* qk = "QK";
  memcpy(args.bytes, qk, 2);
  args.len = 2;
  for (int k = 1; k < argc && k < kBatchArgs; ++k) {
    if (args.len + 2 >= kBatchExpanded) break;
    args.bytes[args.len++] = ' ';
    size_t n = 0;
    if (!ArgumentToSjis(argv[k], args.bytes + args.len, kBatchExpanded - args.len, &n)) return 2;
    args.len += n;
  }
  args.bytes[args.len] = 0;
  memset(args.host, 0, args.len);
  memset(args.pathWord, 0, args.len);

  char path[kHostPath];
  if (!LauncherPath(st, path, sizeof path)) {
    const char* tmp = getenv("QKTMP");
    BatchMessage("Invalid drive specification", tmp ? tmp : "A:\\");
    return 1;
  }
  char folder[kHostPath];
  snprintf(folder, sizeof folder, "%s", path);
  char* slash = strrchr(folder, '/');
  if (slash) *slash = 0;
  struct stat sb;
  if (slash && folder[0] && (stat(folder, &sb) != 0 || !S_ISDIR(sb.st_mode))) {
    char what[kHostPath + 64];
    snprintf(what, sizeof what, "QKTMP=%s (%s)", getenv("QKTMP") ? getenv("QKTMP") : "", folder);
    BatchMessage("the batch folder does not exist", what);
    return 1;
  }

  long start = 0;
  // The launcher begins with ECHO OFF: echoed with the prompt, as DOS
  // would, it would leave a stray line before every loop.
  st.echo = false;
  if (LauncherState(path) != Launcher::Text) {
    // The first start: QK.BAT is written by the program's own start-up, so
    // its lines 1 to 3 are done here and the batch begins at line 4. A
    // launcher cut short is written anew the same way.
    if (isatty(1) && write(1, "\x1b[H\x1b[2J", 7) < 0) return 1;
    char* exeArgv[3] = {st.exePath, nullptr, nullptr};
    char first[kBatchExpanded];
    if (argc > 1) {
      size_t n = 0;
      if (!ArgumentToSjis(argv[1], reinterpret_cast<uint8_t*>(first), sizeof first - 1, &n)) return 2;
      first[n] = 0;
      exeArgv[1] = first;
    }
    RunMenu(st, exeArgv);
    if (st.stopped || PendingSignal()) return LoopExitCode(st);
    if (LauncherState(path) != Launcher::Text) {
      BatchMessage("Batch file missing (the menu program wrote no launcher)", path);
      return 1;
    }
    start = kLauncherLine4;
  }
  BatchFrame& f = BeginLauncher(st, path, start);
  // %0 is QK, %1.. the arguments, split as any batch call splits them.
  size_t o = 0;
  size_t i = 0;
  for (int k = 0; k < kBatchArgs; ++k) {
    while (i < args.len && args.bytes[i] == ' ') ++i;
    if (i >= args.len) break;
    size_t e = i;
    while (e < args.len && args.bytes[e] != ' ') ++e;
    memcpy(f.args + o, args.bytes + i, e - i);
    f.args[o + e - i] = 0;
    f.argStart[k] = static_cast<int>(o);
    o += e - i + 1;
    i = e;
  }
  RunBatch(st);
  return LoopExitCode(st);
}

void RunOnce(BatchState& st) {
  char path[kHostPath];
  if (!LauncherPath(st, path, sizeof path)) return;
  st.once = true;
  st.echo = false;  // line 1, ECHO OFF
  BatchFrame& f = BeginLauncher(st, path, kLauncherLine4);
  memcpy(f.args, "QK", 3);
  f.argStart[0] = 0;
  RunBatch(st);
}

int LoopExitCode(const BatchState& st) {
  if (int sig = PendingSignal()) return 128 + sig;
  return st.stopped || st.lastPassError ? 1 : 0;
}

}  // namespace qk

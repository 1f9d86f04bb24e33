// The batch loop and the start of the launcher: `qk [ARG]` is what typing
// QK on DOS was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/batch.h"
#include "platform/sjis.h"

namespace qk {
namespace {

// Bytes 0 to 25 of QK.BAT are the same in every form the program writes:
// "ECHO OFF", "CLS" and "QK_EXE %1", each with CR LF. Line 4 begins here.
constexpr long kLauncherLine4 = 26;

bool IsFile(const char* path) {
  struct stat sb;
  return stat(path, &sb) == 0 && S_ISREG(sb.st_mode);
}

void ExeFolder(char* out, size_t cap) {
  ssize_t n = readlink("/proc/self/exe", out, cap - 1);
  if (n <= 0) {
    snprintf(out, cap, ".");
    return;
  }
  out[n] = 0;
  char* slash = strrchr(out, '/');
  if (slash) *slash = 0;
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
    DosSetDriveRoot(st.dos, d, root);
  }
  st.dos.defaultDrive = 'A';
}

void BatchInit(BatchState& st) {
  st.depth = 0;
  st.echo = true;
  st.lastStatus = 0;
  st.interrupted = false;
  LoadDrives(st);
  const char* over = getenv("QK_EXE_OVERRIDE");
  if (over && *over) {
    snprintf(st.exePath, sizeof st.exePath, "%s", over);
  } else {
    char dir[kHostPath - 16];
    ExeFolder(dir, sizeof dir);
    snprintf(st.exePath, sizeof st.exePath, "%s/qk_exe", dir);
  }
}

void RunBatch(BatchState& st) {
  uint8_t raw[kBatchLineMax + 1];
  static_assert(sizeof(BatchLine) < 64 * 1024);
  BatchLine line;
  while (st.depth > 0) {
    if (TakeBreak()) {
      BatchMessage("Batch job terminated (Ctrl+C)");
      st.depth = 0;
      st.interrupted = true;
      break;
    }
    BatchFrame& f = st.frames[st.depth - 1];
    size_t len = 0;
    long next = 0;
    bool missing = false;
    bool got = ReadBatchLine(f.path, f.offset, raw, sizeof raw, &len, &next, &missing);
    if (missing) {  // DOS ends every batch level here
      BatchMessage("Batch file missing", f.path);
      st.depth = 0;
      break;
    }
    if (!got) {
      --st.depth;
      continue;
    }
    f.offset = next;
    // A cut line is not run: a command that lost its end may do harm.
    if (len > kBatchLineMax) {
      BatchMessage("Line too long", f.path);
      continue;
    }
    if (!ExpandLine(st, &f, raw, len, line)) {
      BatchMessage("Line too long", f.path);
      continue;
    }
    ExecuteLine(st, line, false);
  }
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
    args.len += Utf8ToSjis(argv[k], strlen(argv[k]), args.bytes + args.len,
                           kBatchExpanded - args.len);
  }
  args.bytes[args.len] = 0;
  memset(args.host, 0, args.len);

  const char* tmp = getenv("QKTMP");
  if (!tmp || !*tmp) tmp = "A:\\";
  char dos[1024];
  snprintf(dos, sizeof dos, "%sQK.BAT", tmp);
  char path[kHostPath];
  const uint8_t* d = reinterpret_cast<const uint8_t*>(dos);
  if (IsDrivePath(d, strlen(dos))) {
    if (!HostPathOfDos(st, dos, path, sizeof path)) {
      BatchMessage("Invalid drive specification", tmp);
      return 1;
    }
  } else {
    size_t o = 0;
    for (const char* s = dos; *s && o + 1 < sizeof path; ++s) path[o++] = *s == '\\' ? '/' : *s;
    path[o] = 0;
  }
  char folder[kHostPath];
  snprintf(folder, sizeof folder, "%s", path);
  char* slash = strrchr(folder, '/');
  if (slash) *slash = 0;
  struct stat sb;
  if (slash && (stat(folder, &sb) != 0 || !S_ISDIR(sb.st_mode))) {
    char what[kHostPath + 64];
    snprintf(what, sizeof what, "QKTMP=%s (%s)", tmp, folder);
    BatchMessage("the batch directory does not exist", what);
    return 1;
  }

  long start = 0;
  if (!IsFile(path)) {
    // The first start: QK.BAT is written by the program's own start-up, so
    // its lines 1 to 3 are done here and the batch begins at line 4.
    st.echo = false;
    if (isatty(1) && write(1, "\x1b[H\x1b[2J", 7) < 0) return 1;
    char* exeArgv[3] = {st.exePath, nullptr, nullptr};
    char first[kBatchExpanded];
    if (argc > 1) {
      size_t n = Utf8ToSjis(argv[1], strlen(argv[1]), reinterpret_cast<uint8_t*>(first),
                            sizeof first - 1);
      first[n] = 0;
      exeArgv[1] = first;
    }
    st.lastStatus = SpawnWait(st.exePath, exeArgv);
    if (st.lastStatus < 0) {
      BatchMessage("Cannot start the menu program", st.exePath);
      return 1;
    }
    if (!IsFile(path)) {
      BatchMessage("Batch file missing (the menu program wrote none)", path);
      return 1;
    }
    start = kLauncherLine4;
  }
  st.depth = 1;
  BatchFrame& f = st.frames[0];
  snprintf(f.path, sizeof f.path, "%s", path);
  f.offset = start;
  for (int& a : f.argStart) a = -1;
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
  return st.interrupted ? 130 : 0;
}

}  // namespace qk

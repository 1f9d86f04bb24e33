// qk run [--dry-run] [LIBRARY] ITEM [PARAMETER...]: one item run from the
// shell as RETURN runs it on the menu: the menu's own label search and run
// batch writer, the parameters put into the launcher as the prompt puts
// them, and this processor running the result, without the menu and
// without the launcher's call of the menu at the end.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "batch/tools.h"
#include "core/program.h"
#include "core/upper_case.h"
#include "exec/launcher.h"
#include "exec/run_batch.h"
#include "library/loader.h"
#include "platform/sjis.h"

namespace qk {
namespace {

constexpr const char* kRunUsage =
    "usage: qk run [--dry-run] [LIBRARY] ITEM [PARAMETER...]\n"
    "Runs one item of the library as RETURN on the menu runs it, with the\n"
    "PARAMETERs as the answer to its parameter prompt (%1..%9), and ends with\n"
    "the exit status of the last command it ran (130 after Ctrl+C). ITEM is a\n"
    "label (as the menu finds it: the first item with it, any case), a\n"
    "PAGE:ROW (1:1 to 10:20), or an item's index (0 to 247) when no label\n"
    "matches. LIBRARY (a DOS path, a host path, or a selector letter whose\n"
    "QK_x is set, before the ITEM) is QKLIB when none is named. The run batch\n"
    "is written in a batch folder of this run's own.\n"
    "  --dry-run  prints the run batch (UTF-8) and runs nothing\n"
    "An item that asks for parameters and gets none runs nothing, as an empty\n"
    "prompt does (exit 0, with a note). Exit status 2: a usage error or no such\n"
    "item.\n";

bool AllDigits(const char* s, size_t n) {
  if (n == 0) return false;
  for (size_t k = 0; k < n; ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  return true;
}

// The item's index: its label first (the menu's own search, which takes
// the first line with the label), then PAGE:ROW, then an index.
int FindItem(Program& p, const char* word) {
  char name[13];
  bool lead = false;
  size_t n = strlen(word);
  if (n <= 12) {
    uint8_t sj[64];
    size_t len = Utf8ToSjis(word, n, sj, sizeof sj);
    if (len <= 12) {
      for (size_t k = 0; k < len; ++k) name[k] = static_cast<char>(UpperCaseByte(sj[k], lead));
      name[len] = 0;
      if (len > 0 && FindItemLine(p, name)) {
        for (int i = 0; i < kItems && ItemExists(p.lib, i); ++i)
          if (p.lib.items[i].pos == p.lib.lineStart) return i;
      }
    }
  }
  const char* colon = strchr(word, ':');
  if (colon && AllDigits(word, static_cast<size_t>(colon - word)) && AllDigits(colon + 1, strlen(colon + 1))) {
    const int page = atoi(word), row = atoi(colon + 1);
    if (page < 1 || page > 10 || row < 1 || row > 20) return -1;
    const int i = (page - 1) * 20 + row - 1;
    return ItemExists(p.lib, i) ? i : -1;
  }
  if (AllDigits(word, n) && n <= 3) {
    const int i = atoi(word);
    return ItemExists(p.lib, i) ? i : -1;
  }
  return -1;
}

bool PrintFile(const char* path) {
  std::vector<unsigned char> b;
  if (!ReadWholeFile(path, b)) return false;
  std::string out(b.size() * 3 + 1, '\0');
  out.resize(SjisToUtf8(b.data(), b.size(), out.data(), out.size()));
  return fwrite(out.data(), 1, out.size(), stdout) == out.size() && fflush(stdout) == 0;
}

// The run itself, once the batch folder is this run's own.
int RunItem(BatchState& st, const ToolLibrary& lib, const std::vector<unsigned char>& bytes, const char* item,
            const uint8_t* params, int paramLen, bool dryRun) {
  std::unique_ptr<Program> p = LoadToolProgram(st, lib, bytes);
  ApplyResumeRecord(*p);
  const int index = FindItem(*p, item);
  if (index < 0) {
    BatchMessage("no such item (a label, PAGE:ROW or index; see qk list)", item);
    return 2;
  }
  ItemName(*p, index);
  if (p->exec.itemNameLen == 0) {
    BatchMessage("the item has no label, so the menu cannot run it", item);
    return 1;
  }
  // As the menu chooses it: RETURN selects it; the editor item keeps the
  // selection the record gives and writes its lines in editor form.
  if (index == kEditorItem) {
    p->disp.editorMode = true;
  } else {
    p->sel.currentPage = index < kEditorItem ? index / 20 : p->sel.currentPage;
    p->sel.selectedIndex = index;
  }
  FindItemLine(*p, p->exec.itemName);
  if (!WriteRunBatch(*p, RecordPointer{0, 0})) {
    BatchMessage("the run batch cannot be written (the label is no file name, or the folder is full)", item);
    return 1;
  }
  // The menu asks only for an item whose body uses parameters.
  if (p->exec.highestParameter == 0 && paramLen > 0) {
    BatchMessage("the item uses no parameters: the words after it are not used", item);
    paramLen = 0;
  }
  if (!WriteLauncher(*p, params, paramLen)) {
    BatchMessage("QK.BAT cannot be written", item);
    return 1;
  }
  char runBatch[kHostPath];
  if (!HostPathOfDos(st, p->paths.runBatchPath, runBatch, sizeof runBatch)) return 1;
  if (dryRun) return PrintFile(runBatch) ? 0 : 1;
  if (p->exec.highestParameter != 0 && paramLen == 0) {
    char what[64];
    snprintf(what, sizeof what, "the item asks for %%1%s%s and got no parameters: nothing run",
             p->exec.highestParameter > '1' ? "..%" : "",
             p->exec.highestParameter > '1' ? std::string(1, static_cast<char>(p->exec.highestParameter)).c_str() : "");
    BatchMessage(what, item);
    return 0;
  }
  p.reset();
  RunOnce(st);
  if (int sig = PendingSignal()) return 128 + sig;
  return st.stopped ? 1 : st.lastStatus;
}

}  // namespace

int RunCommand(BatchState& st, int argc, const char* const* argv) {
  // The item runs under a processor of its own; `st` names the library.
  bool dryRun = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (strcmp(argv[i], "--help") == 0) {
      fputs(kRunUsage, stdout);
      return 0;
    }
    if (strcmp(argv[i], "--dry-run") == 0) dryRun = true;
    else if (strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    } else {
      fputs(kRunUsage, stderr);
      return 2;
    }
  }
  const char* library = nullptr;
  if (i < argc && NamesLibrary(argv[i], i + 1 < argc)) library = argv[i++];
  if (i >= argc) {
    fputs(kRunUsage, stderr);
    return 2;
  }
  const char* item = argv[i++];
  // The parameters as the prompt would have taken them: one line, blanks
  // between them, at most 127 bytes.
  uint8_t params[kBatchExpanded];
  size_t len = 0;
  for (; i < argc; ++i) {
    if (len > 0) params[len++] = ' ';
    size_t n = 0;
    if (!ArgumentToSjis(argv[i], params + len, sizeof params - len - 1, &n)) return 2;
    len += n;
  }
  if (len > 127) {
    BatchMessage("the parameters are longer than the 127 bytes the prompt takes", item);
    return 2;
  }
  ToolLibrary lib;
  std::vector<unsigned char> bytes;
  if (!OpenToolLibrary(st, library, lib, bytes)) return 1;
  // A processor and a batch folder of this run's own: the user's QKTMP may
  // be a running loop's, and QK RUN in a batch line runs inside a loop whose
  // state and variables stay as they were.
  const char* tmp = getenv("QKTMP");
  const std::string outerTmp = tmp ? tmp : "";
  const bool hadTmp = tmp != nullptr;
  unsetenv("QKTMP");
  auto own = std::make_unique<BatchState>();
  BatchInit(*own);
  int code = 1;
  if (PrepareBatchFolder(*own)) code = RunItem(*own, lib, bytes, item, params, static_cast<int>(len), dryRun);
  const char* mine = getenv("QKTMP");
  if (own->privateFolder[0] && mine && mine[0]) {
    char drive[] = "QKDRIVE_A";
    drive[8] = mine[0];
    unsetenv(drive);
  }
  ReleaseBatchFolder(*own);
  if (hadTmp) setenv("QKTMP", outerTmp.c_str(), 1);
  else unsetenv("QKTMP");
  return code;
}

}  // namespace qk

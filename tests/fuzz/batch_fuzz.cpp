// The batch processor's line handling over any bytes: a batch file read
// line by line as the processor reads it, each line expanded with
// arguments taken from the input, then put in the forms the host shell and
// the terminal get. Input: the argument text, a NUL, the batch file.
#include <cstdlib>
#include <cstring>

#include "batch/batch.h"
#include "tests/fuzz/fuzz_support.h"

QK_FUZZ_ENTRY(Batch) {
  using namespace qk;
  fuzz::World& w = fuzz::TheWorld();
  static BatchState* st = [&] {
    ::setenv("QKDRIVE_A", w.a.c_str(), 1);
    ::setenv("QKTMP", "A:\\TMP\\", 1);
    ::setenv("QKLIB", "A:\\MENU.LB", 1);
    auto* s = new BatchState();
    BatchInit(*s);
    return s;
  }();
  static BatchFrame* frame = new BatchFrame();
  static BatchLine* line = new BatchLine();
  static char* shell = new char[2 * kBatchExpanded + 64];

  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t argLen = nul ? static_cast<size_t>(nul - data) : 0;
  const uint8_t* file = nul ? nul + 1 : data;
  size_t fileLen = size - (nul ? argLen + 1 : 0);

  // %0..%9 from the argument text, split at blanks.
  std::memset(frame->argStart, -1, sizeof frame->argStart);
  size_t o = 0;
  int k = 0;
  for (size_t i = 0; i < argLen && k < kBatchArgs && o + 2 < sizeof frame->args;) {
    while (i < argLen && data[i] == ' ') ++i;
    if (i >= argLen) break;
    frame->argStart[k++] = static_cast<int>(o);
    while (i < argLen && data[i] != ' ' && o + 2 < sizeof frame->args) frame->args[o++] = static_cast<char>(data[i++]);
    frame->args[o++] = '\0';
  }

  std::string path = w.root + "/fuzz.bat";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (fileLen) std::fwrite(file, 1, fileLen, f);
  std::fclose(f);
  std::snprintf(frame->path, sizeof frame->path, "%s", path.c_str());

  long offset = 0;
  uint8_t raw[kBatchLineMax + 1];
  for (int lines = 0; lines < 4096; ++lines) {
    size_t len = 0;
    long next = 0;
    bool missing = false;
    if (!ReadBatchLine(st->files, path.c_str(), offset, raw, kBatchLineMax, &len, &next, &missing)) break;
    fuzz::Require(next > offset, "the reader moves on");
    offset = next;
    size_t n = len < static_cast<size_t>(kBatchLineMax) ? len : kBatchLineMax;
    if (!ExpandLine(*st, frame, raw, n, *line)) continue;
    fuzz::Require(line->len <= static_cast<size_t>(kBatchExpanded), "expanded line within its buffer");
    bool bad = false;
    ShellForm(*st, *line, 0, shell, 2 * kBatchExpanded + 64, &bad, st->shellValues);
    TerminalText(*line, 0, line->len, shell, 2 * kBatchExpanded + 64);
    (void)IsDrivePath(line->bytes, line->len);
  }
  return 0;
}

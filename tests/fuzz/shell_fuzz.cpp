// The line for the host shell over any bytes: a path value's content never
// reaches the shell text. Input: line bytes in which 0x01 opens and closes
// a path variable's value (host text). The line is put in shell form twice,
// once with the values as given and once with every value replaced by
// another; the two texts must be the same. The command's environment
// carries the values as numbered entries. The quoting tracker also reads
// the raw input.
#include <cstring>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/shell_context.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The line with its values: `values` holds each value's bytes.
void Build(const uint8_t* data, size_t size, const std::vector<std::string>* replace, qk::BatchLine& line,
           std::vector<std::string>& values) {
  line.len = 0;
  values.clear();
  uint8_t word = 0;
  bool in = false;
  std::string value;
  auto put = [&](uint8_t b, uint8_t w) {
    if (line.len >= static_cast<size_t>(qk::kBatchExpanded)) return;
    line.bytes[line.len] = b;
    line.host[line.len] = w ? 1 : 0;
    line.pathWord[line.len] = w;
    ++line.len;
  };
  auto close = [&] {
    // A blank keeps every value from being plain characters, so each one is
    // handed over, never written out.
    value += ' ';
    const std::string& v = replace ? (*replace)[values.size()] : value;
    word = word == 1 ? 2 : 1;
    for (char c : v) put(static_cast<uint8_t>(c), word);
    values.push_back(v);
    value.clear();
  };
  for (size_t i = 0; i < size && values.size() < 16; ++i) {
    if (data[i] == 0x01) {
      if (in) close();
      in = !in;
      continue;
    }
    if (data[i] == 0) continue;  // an environment value holds no NUL
    if (in) value += static_cast<char>(data[i]);
    else put(data[i], 0);
  }
  if (in && values.size() < 16) close();
  line.bytes[line.len] = 0;
}

}  // namespace

QK_FUZZ_ENTRY(Shell) {
  using namespace qk;
  fuzz::World& w = fuzz::TheWorld();
  static BatchState* st = [&] {
    ::setenv("QKDRIVE_A", w.a.c_str(), 1);
    ::setenv("QKTMP", "A:\\TMP\\", 1);
    auto* s = new BatchState();
    BatchInit(*s);
    return s;
  }();
  static BatchLine* line = new BatchLine();
  static ShellValues* other = new ShellValues();
  static char* first = new char[kBatchExpanded * 4];
  static char* second = new char[kBatchExpanded * 4];

  ShellContext ctx;
  ShellContextStart(ctx);
  ShellContextFeed(ctx, reinterpret_cast<const char*>(data), size);
  fuzz::Require(ctx.depth >= 0, "the nesting never goes below the line itself");
  (void)ShellContextQuoting(ctx);

  std::vector<std::string> values, placeholders;
  Build(data, size, nullptr, *line, values);
  bool bad = false;
  bool ok1 = ShellForm(*st, *line, 0, first, kBatchExpanded * 4, &bad, st->shellValues);
  for (size_t k = 0; k < values.size(); ++k) placeholders.push_back(std::string(values[k].size() % 7 + 1, '*') + ";");
  std::vector<std::string> seen;
  Build(data, size, &placeholders, *line, seen);
  bool ok2 = ShellForm(*st, *line, 0, second, kBatchExpanded * 4, &bad, *other);
  if (!ok1 || !ok2) return 0;  // too long, or a DOS path on an unmapped drive
  fuzz::Require(std::strcmp(first, second) == 0, "a value's content never reaches the shell text");
  const ShellValues& v = st->shellValues;
  // The values and the DOS paths written in the line are handed over.
  fuzz::Require(v.count <= kShellValues && v.entry[v.count] == nullptr, "the entries end");
  for (int k = 0; k < v.count; ++k) {
    std::string name = std::string(kShellValuePrefix) + std::to_string(k + 1) + "=";
    fuzz::Require(std::strncmp(v.entry[k], name.c_str(), name.size()) == 0, "entries are numbered in order");
  }
  return 0;
}

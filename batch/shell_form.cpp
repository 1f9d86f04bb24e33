// A batch line as the host shell gets it: UTF-8, with every path the line
// names (a path variable's value, a DOS path written in the line) turned
// into its host path. A host path is data, never shell text: one that is
// not made of plain characters only is handed over in the command's
// environment (QK_ARG_1, QK_ARG_2, ...) and the line refers to it there,
// quoted for the place it stands in, so no name can run anything or split
// into words, whatever quoting, $(...), backquotes or ${...} surround it.
#include <cstdio>
#include <cstring>

#include "batch/batch.h"
#include "batch/shell_context.h"
#include "platform/sjis.h"

namespace qk {
namespace {

bool IsBoundary(uint8_t c) { return c != 0 && strchr(" \t;|&<>()\"'`=", c) != nullptr; }
// "}" too: a path inside ${NAME:-...} ends where the expansion does.
bool IsWordEnd(uint8_t c) { return c != 0 && strchr(" \t;|&<>()\"'`}", c) != nullptr; }

// Characters that mean nothing to the shell wherever they stand.
bool ShellSafe(const char* s) {
  for (; *s; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
          strchr("_-./+,:@%=", c)))
      return false;
  }
  return true;
}

// The host path `s` where the shell text stands at `ctx`: as it is when
// it is plain, else a reference to a new variable of the command's
// environment that holds it.
bool AppendValue(char* out, size_t cap, size_t& o, const char* s, ShellContext& ctx, ShellValues& values) {
  if (ctx.escaped) {  // a "\" before the path: what it meant for the path's first byte
    ctx.escaped = false;
    if (ShellContextQuoting(ctx) == ShellQuoting::Double) {
      if (!Append(out, cap, o, "\\", 1)) return false;  // a literal "\", as "\A" was
    } else if (ShellContextQuoting(ctx) == ShellQuoting::None && o > 0) {
      out[--o] = 0;  // it escaped a plain byte, which stays what it is
    }
  }
  ctx.dollar = false;
  if (ShellSafe(s)) return Append(out, cap, o, s, strlen(s));
  if (values.count >= kShellValues) return false;
  int k = ++values.count;
  size_t room = sizeof values.text - values.used;
  int n = snprintf(values.text + values.used, room, "%s%d=%s", kShellValuePrefix, k, s);
  if (n < 0 || static_cast<size_t>(n) >= room) return false;
  values.entry[k - 1] = values.text + values.used;
  values.entry[k] = nullptr;
  values.used += static_cast<size_t>(n) + 1;
  char ref[48];
  switch (ShellContextQuoting(ctx)) {
    case ShellQuoting::None: n = snprintf(ref, sizeof ref, "\"${%s%d}\"", kShellValuePrefix, k); break;
    case ShellQuoting::Double: n = snprintf(ref, sizeof ref, "${%s%d}", kShellValuePrefix, k); break;
    case ShellQuoting::Single: n = snprintf(ref, sizeof ref, "'\"${%s%d}\"'", kShellValuePrefix, k); break;
  }
  return Append(out, cap, o, ref, static_cast<size_t>(n));
}

// The end of the DOS path word that starts at `i`. A path variable's value
// in it belongs to it whole, whatever it holds.
size_t DosWordEnd(const BatchLine& line, size_t i) {
  while (i < line.len && (line.pathWord[i] || !IsWordEnd(line.bytes[i])))
    i += (IsSjisLead(line.bytes[i]) && i + 1 < line.len) ? 2 : 1;
  return i;
}

// The end of the path variable's value that starts at `i`.
size_t PathValueEnd(const BatchLine& line, size_t i) {
  size_t e = i;
  while (e < line.len && line.pathWord[e] == line.pathWord[i]) ++e;
  return e;
}

bool HasHostBytes(const BatchLine& line, size_t i, size_t end) {
  for (size_t k = i; k < end; ++k)
    if (line.host[k]) return true;
  return false;
}

bool HasValueBytes(const BatchLine& line, size_t i, size_t end) {
  for (size_t k = i; k < end && k < line.len; ++k)
    if (line.pathWord[k]) return true;
  return false;
}

// The host path of the DOS path line[i, end), or the host's own text
// where the value is one Shift-JIS could not take.
bool HostPathOf(const BatchState& st, const BatchLine& line, size_t i, size_t end, char* host, size_t cap,
                bool* badDrive) {
  if (HasHostBytes(line, i, end)) {
    size_t n = end - i < cap - 1 ? end - i : cap - 1;
    memcpy(host, line.bytes + i, n);
    host[n] = 0;
    return true;
  }
  char dos[1024];
  size_t wl = end - i < sizeof dos ? end - i : sizeof dos - 1;
  memcpy(dos, line.bytes + i, wl);
  dos[wl] = 0;
  if (HostPathOfDos(st, dos, host, cap)) return true;
  *badDrive = true;
  return false;
}

}  // namespace

bool ShellForm(const BatchState& st, const BatchLine& line, size_t from, char* out, size_t cap,
               bool* badDrive, ShellValues& values) {
  *badDrive = false;
  values.count = 0;
  values.used = 0;
  values.entry[0] = nullptr;
  size_t o = 0;
  out[0] = 0;
  ShellContext ctx;
  ShellContextStart(ctx);
  char host[kHostPath];
  size_t i = from;
  while (i < line.len) {
    size_t end = i;
    if (line.pathWord[i] && (i == from || line.pathWord[i - 1] != line.pathWord[i])) {
      end = PathValueEnd(line, i);
      // A DOS path value with a name written after it (%QKTMP%QK.BAT) is
      // one path, found as DOS finds it.
      if (!HasHostBytes(line, i, end) && IsDrivePath(line.bytes + i, end - i)) end = DosWordEnd(line, end);
    } else if (!ctx.escaped && (i == from || IsBoundary(line.bytes[i - 1])) &&
               IsDrivePath(line.bytes + i, line.len - i) && !HasValueBytes(line, i, i + 3)) {
      // A drive written in the line: a value's bytes never make one.
      end = DosWordEnd(line, i);
    }
    if (end > i) {
      if (!HostPathOf(st, line, i, end, host, sizeof host, badDrive)) return false;
      if (!AppendValue(out, cap, o, host, ctx, values)) return false;
      i = end;
      continue;
    }
    // A lead byte whose next byte begins a value stands alone: the value
    // is never taken apart.
    size_t w = !line.host[i] && IsSjisLead(line.bytes[i]) && i + 1 < line.len && !line.host[i + 1] &&
                       !line.pathWord[i + 1]
                   ? 2
                   : 1;
    char text[8];
    size_t n = TerminalText(line, i, i + w, text, sizeof text);
    if (!Append(out, cap, o, text, n)) return false;
    ShellContextFeed(ctx, text, n);
    i += w;
  }
  return true;
}

}  // namespace qk

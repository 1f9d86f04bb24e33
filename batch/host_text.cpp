// UTF-8 outside, Shift-JIS inside. The host's environment and qk's
// argument are UTF-8 (the locale's encoding); the menu program and the
// batch lines speak Shift-JIS; the shell commands get UTF-8 again. The
// variables the menu program reads as DOS text (QKLIB, QKTMP, QK_x) must
// convert whole: a value that cannot is refused rather than sent half.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/batch.h"
#include "platform/sjis.h"

extern char** environ;

namespace qk {
namespace {

constexpr size_t kEnvEntries = 8192;
constexpr size_t kEnvArena = 256 * 1024;

// The environment handed to one child: pointers into the process's own
// environment, or into the arena for the converted entries.
struct EnvBlock {
  char* entry[kEnvEntries];
  char arena[kEnvArena];
};
EnvBlock envBlock;

bool NameIs(const char* entry, size_t nameLen, const char* name) {
  return strlen(name) == nameLen && strncmp(entry, name, nameLen) == 0;
}

bool SetBySet(const BatchState& st, const char* entry, size_t nameLen) {
  for (const auto& n : st.sjisNames)
    if (n[0] && NameIs(entry, nameLen, n)) return true;
  return false;
}

}  // namespace

bool IsProgramVariable(const char* name, size_t len) {
  if (len == 5 && (strncmp(name, "QKLIB", 5) == 0 || strncmp(name, "QKTMP", 5) == 0)) return true;
  return len == 4 && strncmp(name, "QK_", 3) == 0;  // QK_x, the selector's library
}

bool IsPathVariable(const char* name, size_t len) {
  return IsProgramVariable(name, len) || (len >= 4 && strncmp(name, "QKPG", 4) == 0);
}

bool CheckHostEnvironment(const BatchState& st) {
  for (char** e = environ; *e; ++e) {
    const char* eq = strchr(*e, '=');
    if (!eq) continue;
    size_t nl = static_cast<size_t>(eq - *e);
    if (!IsProgramVariable(*e, nl) || SetBySet(st, *e, nl)) continue;
    uint8_t sj[kBatchExpanded];
    size_t n = 0;
    if (!Utf8ToSjisExact(eq + 1, strlen(eq + 1), sj, sizeof sj, &n)) {
      char name[kSjisName];
      snprintf(name, sizeof name, "%.*s", static_cast<int>(nl < 60 ? nl : 60), *e);
      BatchMessage("the value is not UTF-8 text that Shift-JIS can hold", name);
      return false;
    }
  }
  return true;
}

bool ArgumentToSjis(const char* arg, uint8_t* out, size_t cap, size_t* len) {
  if (Utf8ToSjisExact(arg, strlen(arg), out, cap, len)) return true;
  BatchMessage("the argument is not UTF-8 text that Shift-JIS can hold", arg);
  return false;
}

const char* DosVariable(const BatchState& st, const char* name, char* buf, size_t cap) {
  const char* v = getenv(name);
  if (!v || SetBySet(st, name, strlen(name))) return v;
  size_t n = 0;
  if (cap == 0 || !Utf8ToSjisExact(v, strlen(v), reinterpret_cast<uint8_t*>(buf), cap - 1, &n)) return v;
  buf[n] = 0;
  return buf;
}

char* const* ChildEnvironment(const BatchState& st, bool forProgram, const char* const* extra) {
  size_t count = 0, used = 0;
  size_t extras = 0;
  while (extra && extra[extras]) ++extras;
  for (char** e = environ; *e; ++e) {
    if (count + extras + 1 >= kEnvEntries) break;
    char* entry = *e;
    // A shell line's values are the line's own, never an outer loop's.
    if (!forProgram && strncmp(entry, kShellValuePrefix, strlen(kShellValuePrefix)) == 0) continue;
    const char* eq = strchr(entry, '=');
    size_t nl = eq ? static_cast<size_t>(eq - entry) : 0;
    bool convert = eq && (forProgram ? IsProgramVariable(entry, nl) && !SetBySet(st, entry, nl)
                                     : SetBySet(st, entry, nl));
    if (convert && used + nl + 1 < kEnvArena) {
      char* at = envBlock.arena + used;
      memcpy(at, entry, nl + 1);
      size_t room = kEnvArena - used - nl - 2;
      size_t vl = strlen(eq + 1), n = 0;
      bool ok;
      if (forProgram) {
        ok = Utf8ToSjisExact(eq + 1, vl, reinterpret_cast<uint8_t*>(at + nl + 1), room, &n);
      } else {
        n = SjisToUtf8(reinterpret_cast<const uint8_t*>(eq + 1), vl, at + nl + 1, room);
        ok = true;
      }
      if (ok) {
        at[nl + 1 + n] = 0;
        used += nl + n + 2;
        entry = at;
      }
    }
    envBlock.entry[count++] = entry;
  }
  for (size_t k = 0; k < extras; ++k) envBlock.entry[count++] = const_cast<char*>(extra[k]);
  envBlock.entry[count] = nullptr;
  return envBlock.entry;
}

}  // namespace qk

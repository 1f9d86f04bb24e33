// qk's library argument: checked before anything is shown, and a host
// path to a library (in the argument, QKLIB or QK_x) reached through a
// drive letter, so the menu program gets the DOS path it takes. A drive
// already mapped onto a folder that holds the library is used as it is;
// otherwise the folder gets a free letter of its own for this loop.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/batch.h"
#include "batch/tools.h"
#include "platform/sjis.h"

namespace qk {
namespace {

constexpr size_t kDosPathMax = 39;  // what the menu program's path buffer holds

bool FitsDos(const char* utf8) {
  uint8_t sjis[kDosPathMax + 8];
  return Utf8ToSjis(utf8, strlen(utf8), sjis, sizeof sjis) <= kDosPathMax;
}

// The DOS path of `file` (below `folder`) on drive `letter` mapped to `root`.
void DosForm(char letter, const char* root, const char* file, char* out, size_t cap) {
  size_t skip = strlen(root);
  if (skip == 1) skip = 0;  // a drive on "/"
  snprintf(out, cap, "%c:%s", letter, file + skip);
  for (char* c = out + 2; *c; ++c)
    if (*c == '/') *c = '\\';
}

// Edits (insert, delete, change, swap of neighbours) from a to b, any case.
size_t Distance(const char* a, const char* b) {
  const size_t n = strlen(a), m = strlen(b);
  if (n > 32 || m > 32) return 99;
  size_t d[33][33];
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      const bool same = tolower(static_cast<unsigned char>(a[i - 1])) == tolower(static_cast<unsigned char>(b[j - 1]));
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && tolower(static_cast<unsigned char>(a[i - 1])) == tolower(static_cast<unsigned char>(b[j - 2])) &&
          tolower(static_cast<unsigned char>(a[i - 2])) == tolower(static_cast<unsigned char>(b[j - 1])))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

bool IsDosArgument(const char* arg) { return arg[0] != 0 && arg[1] == ':'; }

}  // namespace

bool IsHostPathValue(const char* v) {
  if (v == nullptr) return false;
  return v[0] == '/' || strncmp(v, "~/", 2) == 0 || strncmp(v, "./", 2) == 0 || strncmp(v, "../", 3) == 0;
}

int CheckLoopArguments(int argc, const char* const* argv) {
  if (argc < 2) return 0;
  const char* arg = argv[1];
  if (FindTool(arg) != nullptr) return 0;  // the tool checks its own words
  if (argc > 2) {
    BatchMessage("too many arguments: the menu takes one library (see qk --help)", argv[2]);
    return 2;
  }
  if (IsDosArgument(arg) || IsHostPathArgument(arg)) return 0;
  if (arg[strspn(arg, " ")] == 0) return 0;  // blanks only: no argument, as the tail of one blank
  if (arg[0] != 0 && arg[1] == 0) {
    // A selector: the library is QK_x's value, so an unset QK_x is told now
    // rather than as a missing library on the menu's screen.
    char name[5] = {'Q', 'K', '_', static_cast<char>(toupper(static_cast<unsigned char>(arg[0]))), 0};
    const char* v = getenv(name);
    if (v && *v) return 0;
    BatchMessage("is not set", name);
    return 2;
  }
  const ToolEntry* near = nullptr;
  size_t best = 3;
  for (size_t i = 0; i < kToolCount; ++i) {
    const size_t d = Distance(arg, kTools[i].name);
    if (d < best && d < strlen(kTools[i].name)) {
      best = d;
      near = &kTools[i];
    }
  }
  std::string line = std::string("qk: ") + arg + ": not a library or a command";
  if (near) {
    line += std::string(" (did you mean ") + near->name + "?)";
  } else {
    line += ": give a selector letter (QK_x), a DOS path (A:\\MENU.LB), a host path (./MENU.LB) or one of:";
    for (size_t i = 0; i < kToolCount; ++i) line += std::string(i ? ", " : " ") + kTools[i].name;
  }
  line += "\n";
  fputs(line.c_str(), stderr);
  return 2;
}

int HostLibraryVariable(BatchState& st, const char* arg) {
  char name[6] = "QKLIB";
  if (arg && arg[0] != 0 && arg[1] == 0) {
    snprintf(name, sizeof name, "QK_%c", toupper(static_cast<unsigned char>(arg[0])));
  } else if (arg && *arg) {
    return 0;  // a path of its own
  }
  const char* v = getenv(name);
  if (!IsHostPathValue(v)) return 0;
  std::string shown = std::string(name) + "=" + v;
  char dos[kHostPath];
  int code = HostLibraryArgument(st, v, dos, sizeof dos, shown.c_str());
  if (code == 0) setenv(name, dos, 1);
  return code;
}

bool IsHostPathArgument(const char* arg) {
  if (arg == nullptr || arg[0] == 0 || arg[1] == 0) return false;  // none, or a selector
  if (arg[1] == ':') return false;  // "X:..." is a DOS path
  // Any other word is a selector to the menu program (its first letter), so
  // only a word that is plainly a path, or names a file, is taken as one.
  struct stat sb;
  return strchr(arg, '/') != nullptr || stat(arg, &sb) == 0;
}

void HomePath(const char* path, char* out, size_t cap) {
  const char* home = getenv("HOME");
  if (strncmp(path, "~/", 2) == 0 && home && *home) snprintf(out, cap, "%s%s", home, path + 1);
  else snprintf(out, cap, "%s", path);
}

int HostLibraryArgument(BatchState& st, const char* arg, char* out, size_t cap, const char* shown) {
  if (shown == nullptr) shown = arg;
  char path[PATH_MAX];
  HomePath(arg, path, sizeof path);
  char file[PATH_MAX];
  struct stat sb;
  if (!realpath(path, file) || stat(file, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    BatchMessage("no such library file", shown);
    return 2;
  }
  char folder[PATH_MAX];
  snprintf(folder, sizeof folder, "%s", file);
  char* slash = strrchr(folder, '/');
  if (slash == folder) slash[1] = 0;
  else *slash = 0;

  for (int d = 0; d < 26; ++d) {
    char root[PATH_MAX];
    if (DosDriveRoot(st.drives, d)[0] == 0 || !realpath(DosDriveRoot(st.drives, d), root)) continue;
    size_t n = strlen(root);
    bool holds = strcmp(root, folder) == 0 || strcmp(root, "/") == 0 ||
                 (strncmp(root, folder, n) == 0 && folder[n] == '/');
    if (!holds) continue;
    DosForm(static_cast<char>('A' + d), root, file, out, cap);
    if (FitsDos(out)) return 0;
  }
  char letter = FreeDrive(st);
  if (letter == 0) {
    BatchMessage("no free drive letter for the library's folder", folder);
    return 1;
  }
  if (!MapDrive(st, letter, folder)) {
    BatchMessage("cannot map a drive for the library's folder", folder);
    return 1;
  }
  DosForm(letter, folder, file, out, cap);
  return 0;
}

}  // namespace qk

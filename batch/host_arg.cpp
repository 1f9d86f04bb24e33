// `qk PATH` with a host path to a library: the library's folder is reached
// through a drive letter, so the menu program gets the DOS path it takes.
// A drive already mapped onto a folder that holds the library is used as
// it is; otherwise the folder gets a free letter of its own for this loop.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/batch.h"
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

}  // namespace

bool IsHostPathArgument(const char* arg) {
  if (arg == nullptr || arg[0] == 0 || arg[1] == 0) return false;  // none, or a selector
  if (arg[1] == ':') return false;  // "X:..." is a DOS path
  // Any other word is a selector to the menu program (its first letter), so
  // only a word that is plainly a path, or names a file, is taken as one.
  struct stat sb;
  return strchr(arg, '/') != nullptr || stat(arg, &sb) == 0;
}

int HostLibraryArgument(BatchState& st, const char* arg, char* out, size_t cap) {
  char file[PATH_MAX];
  struct stat sb;
  if (!realpath(arg, file) || stat(file, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    BatchMessage("no such library file", arg);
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

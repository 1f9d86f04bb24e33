// DOS paths in batch lines: drive letters name host folders (QKDRIVE_A..Z),
// and every component is found without regard to case (the line for the
// host shell is shell_form.cpp's).
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/batch.h"
#include "platform/sjis.h"

namespace qk {
namespace {

bool IsRegularFile(const char* path) {
  struct stat sb;
  return stat(path, &sb) == 0 && S_ISREG(sb.st_mode);
}

bool EndsWithBat(const char* s) {
  size_t n = strlen(s);
  return n >= 4 && strcasecmp(s + n - 4, ".BAT") == 0;
}

// NAME or NAME.BAT in the host folder `dir`.
bool BatchIn(const BatchState& st, const char* dir, const char* name, char* out, size_t cap) {
  char want[1024];
  if (EndsWithBat(name)) snprintf(want, sizeof want, "%s", name);
  else snprintf(want, sizeof want, "%s.BAT", name);
  return FindNoCase(dir, want, out, cap, &st.dirs) && IsRegularFile(out);
}

// The batch directory: QKTMP as the menu program takes it ("A:\\" when
// unset; an empty value is the current folder).
bool BatchDirectory(const BatchState& st, char* out, size_t cap) {
  char sj[1024];
  const char* tmp = DosVariable(st, "QKTMP", sj, sizeof sj);
  return ResolveDosPath(st.drives, &st.dirs, tmp ? tmp : "A:\\", out, cap);
}

// Converts one character of the line at i for the terminal; advances i.
bool AppendChar(const BatchLine& line, size_t& i, size_t to, char* out, size_t cap, size_t& o) {
  if (line.host[i]) return Append(out, cap, o, reinterpret_cast<const char*>(line.bytes + i++), 1);
  size_t w = (IsSjisLead(line.bytes[i]) && i + 1 < to) ? 2 : 1;
  char tmp[8];
  size_t n = SjisToUtf8(line.bytes + i, w, tmp, sizeof tmp);
  i += w;
  return Append(out, cap, o, tmp, n);
}

}  // namespace

bool FindNoCase(const char* dir, const char* name, char* out, size_t cap, DirCache* dirs) {
  char entry[1024];
  if (!*name || !DirFindEntry(dirs, dir, name, entry, sizeof entry)) return false;
  int n = snprintf(out, cap, "%s/%s", dir, entry);
  return n >= 0 && static_cast<size_t>(n) < cap;
}

bool LauncherPath(const BatchState& st, char* out, size_t cap) {
  char sj[kHostPath];
  const char* tmp = DosVariable(st, "QKTMP", sj, sizeof sj);
  char dos[kHostPath];
  snprintf(dos, sizeof dos, "%sQK.BAT", tmp ? tmp : "A:\\");
  return ResolveDosPath(st.drives, &st.dirs, dos, out, cap);
}

bool IsDrivePath(const uint8_t* s, size_t n) {
  return n >= 3 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) &&
         s[1] == ':' && s[2] == '\\';
}

bool HostPathOfDos(const BatchState& st, const char* dos, char* out, size_t cap) {
  return ResolveDosPath(st.drives, &st.dirs, dos, out, cap, true);
}

bool FindBatchFile(const BatchState& st, const uint8_t* word, size_t n, char* out, size_t cap) {
  if (n == 0 || n >= 1024) return false;
  char raw[1024];
  memcpy(raw, word, n);
  raw[n] = 0;
  // The last "\" of a DOS path, never the second byte of a two-byte character.
  long lastSep = -1;
  for (size_t i = 0; i < n; i += (IsSjisLead(word[i]) && i + 1 < n) ? 2 : 1)
    if (word[i] == '\\') lastSep = static_cast<long>(i);
  bool drive = n >= 2 && word[1] == ':' &&
               ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
  if (drive || lastSep >= 0) {
    size_t baseAt = lastSep >= 0 ? static_cast<size_t>(lastSep) + 1 : 2;
    char dirDos[1024];
    memcpy(dirDos, raw, baseAt);
    dirDos[baseAt] = 0;
    char dir[kHostPath];
    if (!ResolveDosPath(st.drives, &st.dirs, dirDos, dir, sizeof dir)) return false;
    size_t dl = strlen(dir);
    while (dl > 1 && dir[dl - 1] == '/') dir[--dl] = 0;
    char base[1024];
    size_t bl = SjisToUtf8(word + baseAt, n - baseAt, base, sizeof base - 1);
    base[bl] = 0;
    return BatchIn(st, dir, base, out, cap);
  }
  char name[1024];
  size_t nl = SjisToUtf8(word, n, name, sizeof name - 1);
  name[nl] = 0;
  if (strchr(name, '/')) {  // a host path
    if (EndsWithBat(name) && IsRegularFile(name)) return snprintf(out, cap, "%s", name) > 0;
    return false;
  }
  if (BatchIn(st, ".", name, out, cap)) return true;
  char dir[kHostPath];
  if (!BatchDirectory(st, dir, sizeof dir)) return false;
  size_t dl = strlen(dir);
  while (dl > 1 && dir[dl - 1] == '/') dir[--dl] = 0;
  return BatchIn(st, dir, name, out, cap);
}

size_t TerminalText(const BatchLine& line, size_t from, size_t to, char* out, size_t cap) {
  size_t o = 0;
  out[0] = 0;
  size_t i = from;
  while (i < to && AppendChar(line, i, to, out, cap, o)) {
  }
  return o;
}

}  // namespace qk

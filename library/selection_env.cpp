// The library path and the batch directory from the environment and the
// command line; the library opened.
#include "library/selection_env.h"

#include <cstring>

#include "core/bytes.h"
#include "core/ends.h"
#include "core/program.h"
#include "platform/dos.h"

namespace qk {

namespace {

constexpr char kNoLibrary[] = "_._";
constexpr int kBatchDirMax = 27;  // leaves room for a twelve-character label

void SetPlaceholder(Paths& paths) {
  std::memcpy(paths.libPath, kNoLibrary, sizeof kNoLibrary);
  paths.libPathLen = 3;
}

// dir + name into out (40 bytes); the batch directory's limit keeps it short.
void Join(char* out, const char* dir, int dirLen, const char* name) {
  const int n = static_cast<int>(std::strlen(name));
  if (dirLen + n > kPathBuf - 1) {
    out[0] = '\0';
    return;
  }
  std::memcpy(out, dir, static_cast<size_t>(dirLen));
  std::memcpy(out + dirLen, name, static_cast<size_t>(n + 1));
}

void FormBatchPaths(Paths& paths) {
  if (paths.batchDirBad) {
    paths.launcherPath[0] = '\0';
    paths.runBatchPath[0] = '\0';
    return;
  }
  Join(paths.launcherPath, paths.batchDir, paths.batchDirLen, "QK.BAT");
  Join(paths.runBatchPath, paths.batchDir, paths.batchDirLen, "QK$.BAT");
}

// A library path from the environment: the value, the placeholder when the
// variable is absent, and the placeholder marked unusable when the value
// cannot be taken whole.
void LibraryFromEnv(Program& p, const char* nameWithEq) {
  Paths& paths = p.paths;
  int len = 0;
  if (EnvLookup(p.m.dos, nameWithEq, paths.libPath, kPathBuf, true, &len)) {
    paths.libPathLen = len;
    paths.libPathBad = false;
    return;
  }
  SetPlaceholder(paths);
  paths.libPathBad = len != 0;
}

}  // namespace

bool EnvLookup(const Dos& d, const char* nameWithEq, char* dest, int cap, bool upper, int* len) {
  // *len: the value's length when it was taken; -1 when the value was found
  // but refused (too long for dest, or holding a control byte, which would
  // break the batch lines it goes into); 0 when the name is absent.
  *len = 0;
  const size_t nameLen = std::strlen(nameWithEq);
  const size_t envLen = d.envLen < sizeof d.env ? d.envLen : sizeof d.env;
  size_t i = 0;
  while (i < envLen && d.env[i] != 0) {
    size_t end = i;
    while (end < envLen && d.env[end] != 0) ++end;
    if (end - i >= nameLen && std::memcmp(d.env + i, nameWithEq, nameLen) == 0) {
      const size_t vlen = end - i - nameLen;
      const uint8_t* v = d.env + i + nameLen;
      if (vlen + 1 > static_cast<size_t>(cap)) {
        *len = -1;
        return false;
      }
      for (size_t k = 0; k < vlen; ++k)
        if (v[k] < 0x20 || v[k] == 0x7F) {
          *len = -1;
          return false;
        }
      bool lead = false;
      for (size_t k = 0; k < vlen; ++k) {
        const uint8_t b = upper ? UpperCaseByte(v[k], lead) : v[k];
        dest[k] = static_cast<char>(b);
      }
      dest[vlen] = '\0';
      *len = static_cast<int>(vlen);
      return true;
    }
    i = end + 1;
  }
  return false;
}

void TakePathsFromEnv(Program& p) {
  Paths& paths = p.paths;
  LibraryFromEnv(p, "QKLIB=");
  std::memcpy(paths.batchDir, "A:\\", 4);
  paths.batchDirLen = 3;
  paths.batchDirBad = false;
  int len = 0;
  if (EnvLookup(p.m.dos, "QKTMP=", paths.batchDir, kBatchDirMax + 1, false, &len)) {
    paths.batchDirLen = len;
  } else if (len != 0) {
    // A batch directory that cannot be used whole: no batch file can be
    // written there, starting with the launcher.
    paths.batchDir[0] = '\0';
    paths.batchDirLen = 0;
    paths.batchDirBad = true;
  }
  FormBatchPaths(paths);
  if (paths.batchDirBad) ErrorExit(p, Msg(Txt(p).createError));
}

void ApplyCommandLine(Program& p) {
  Paths& paths = p.paths;
  FormBatchPaths(paths);
  const uint8_t* tail = p.m.dos.tail;
  int n = tail[0] > 127 ? 127 : tail[0];
  const uint8_t* text = tail + 1;
  for (int i = 0; i < n; ++i)
    if (text[i] == kCR) {
      n = i;
      break;
    }
  bool onlyBlanks = true;
  for (int i = 0; i < n; ++i)
    if (text[i] != ' ') onlyBlanks = false;

  if (!onlyBlanks) {
    // Only fixed places count: the selector is the byte after the blank
    // that separates it from the program's name.
    bool lead = false;
    const uint8_t sel = UpperCaseByte(n > 1 ? text[1] : kCR, lead);
    if (n > 2 && text[2] == ':') {
      // A drive-qualified path, taken as typed up to the CR, upper-cased.
      const int pathLen = n - 1;
      bool bad = pathLen > kPathBuf - 1;
      for (int i = 1; i < n && !bad; ++i)
        if (text[i] < 0x20 || text[i] == 0x7F) bad = true;
      if (bad) {
        SetPlaceholder(paths);
        paths.libPathBad = true;
      } else {
        paths.libPath[0] = static_cast<char>(sel);
        for (int i = 2; i < n; ++i) paths.libPath[i - 1] = static_cast<char>(UpperCaseByte(text[i], lead));
        paths.libPath[pathLen] = '\0';
        paths.libPathLen = pathLen;
        paths.libPathBad = false;
      }
      return;  // the run batch is not emptied for a path argument
    }
    if (sel < 0x20 || sel == '=') {
      SetPlaceholder(paths);  // no variable has such a name
      paths.libPathBad = false;
    } else {
      char name[6] = {'Q', 'K', '_', static_cast<char>(sel), '=', '\0'};
      LibraryFromEnv(p, name);
    }
  }

  // Made (or found) now, emptied once the menu is on the screen: a pass
  // killed in between is one the loop never takes a batch from.
  const uint16_t h = DosCreateEmptyLater(p.m, paths.runBatchPath);
  if (h == 0) ErrorExit(p, Msg(Txt(p).runBatchNotCreated));
  p.life.handles[kRunBatchStart] = h;
}

void OpenLibrary(Program& p) {
  if (p.paths.libPathBad) ErrorExit(p, Msg(Txt(p).noLibrary));
  const uint16_t h = DosOpen(p.m, p.paths.libPath, 2);
  if (h == 0) ErrorExit(p, Msg(Txt(p).noLibrary));
  p.lib.handle = h;
  p.life.handles[kLibraryHandle] = h;
  p.life.libraryOpen = true;
}

}  // namespace qk

// An account with nothing configured: drive A becomes a per-user folder
// with a starter library, and QKLIB gets the value an AUTOEXEC.BAT would
// have set (the batch folder is the loop's own, loop_folder.cpp). Nothing
// that exists is changed.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/batch.h"
#include "batch/tools.h"
#include "core/language.h"

namespace qk {
namespace {

// The settings every library should carry, so that the customisation
// screen has a line for every element; these are the built-in defaults.
constexpr const char* kSettingLines =
    "#00 5_R_ 707 C0C\n#01 7_R_ 606 B0B\n#02 6___\n#03 6___\n#04 5___ 888 BBB\n"
    "#05 7___ 006 BBB\n#06 6UR_ 0F0\n#07 7U__\n#08 7___ AAA EEE\n#09 5___ 707 C0C\n"
    "#10 5_R_ 808 D0D\n#11 6_R_\n#50 01\n#51 99\n#52 10\n#53 00\n#54 01\n#55 01\n#56 01\n";

constexpr const char* kEditorLine = "qk edit %QKLIB% +0";

// Page 1: what one reaches for first on a Linux machine, titled by the
// catalogue in the same order. Body lines never begin with "/", "*" or "#",
// which would start another kind of line.
constexpr const char* kTools[] = {
    "${SHELL:-/bin/sh}",
    "ls -la --color=auto\nPAUSE",
    "df -h\nPAUSE",
    "du -sh -- * .[!.]* 2>/dev/null | sort -h\nPAUSE",
    "${EDITOR:-vi} %1",
    "less %1",
    "find . -iname '*%1*' 2>/dev/null | less",
    "grep -rn -- %1 . | less",
    "CD %1",
    "top",
    "free -h\nPAUSE",
    "uptime\nPAUSE",
    "cal -3\nPAUSE",
    "date\nPAUSE",
    "ip -brief address\nPAUSE",
    "man %1",
    "ECHO %QKLIB%\nls -l %QKLIB%\nPAUSE",
};
static_assert(sizeof kTools / sizeof kTools[0] == kStarterItems);

void Line(std::string& s, const char* text) {
  s += text;
  s += "\n";
}
void Line(std::string& s, const Text& text) {
  s.append(reinterpret_cast<const char*>(text.bytes), text.len);
  s += "\n";
}

// The library in Shift-JIS with LF line ends: the titles come from the
// catalogue as Shift-JIS already, every other line is ASCII.
std::string StarterText(const Catalogue& c) {
  std::string s = NewLibraryHead();
  Line(s, "*SETUP");
  Line(s, "*TOOLS");
  int label = 1;
  char head[64];
  auto item = [&](const Text& title, const char* body) {
    snprintf(head, sizeof head, "/%03d    ", label++);
    s += head;
    Line(s, title);
    if (body && *body) Line(s, body);
  };
  for (size_t k = 0; k < kStarterItems; ++k) item(c.starter[k], kTools[k]);
  while (label <= 20) item(c.starterEmpty, nullptr);
  for (int page = 2; page <= 10; ++page) {
    snprintf(head, sizeof head, "*PAGE%d", page);
    Line(s, head);
    for (int k = 0; k < 20; ++k) item(c.starterEmpty, nullptr);
  }
  // Item 200 is the editor item: "+0" is where the selected item's line
  // number goes, followed by a blank. A page edit appends the page file's
  // path to the line, so it arrives as a third word, and qk edit then opens
  // the page file in place of the library.
  Line(s, "*EDITOR");
  item(c.starterEditor, kEditorLine);
  Line(s, "*IDLE");
  return s;
}

bool MakeFolders(const char* path) {
  char buf[kHostPath];
  snprintf(buf, sizeof buf, "%s", path);
  for (char* p = buf + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = 0;
    if (mkdir(buf, 0755) != 0 && errno != EEXIST) return false;
    *p = '/';
  }
  return mkdir(buf, 0755) == 0 || errno == EEXIST;
}

bool UserFolder(char* out, size_t cap) {
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return snprintf(out, cap, "%s/qk", xdg) < static_cast<int>(cap);
  const char* home = getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || !*home) return false;
  return snprintf(out, cap, "%s/.local/share/qk", home) < static_cast<int>(cap);
}

bool WriteNew(const char* path, const uint8_t* data, size_t n) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EEXIST;  // someone else made it: keep theirs
  bool ok = true;
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) { ok = false; break; }
    data += w;
    n -= static_cast<size_t>(w);
  }
  if (close(fd) != 0) ok = false;
  if (!ok) unlink(path);
  return ok;
}

}  // namespace

std::string NewLibraryHead() { return std::string("0101014000C8\n") + kSettingLines; }

size_t StarterLibrary(uint8_t* out, size_t cap, const Catalogue& texts) {
  const std::string text = StarterText(texts);
  size_t o = 0;
  for (char c : text) {
    if (o + 3 > cap) return 0;
    if (c == '\n') out[o++] = '\r';
    out[o++] = static_cast<uint8_t>(c);
  }
  out[o++] = 0x1A;
  return o;
}

bool FreshSetup() {
  const char* a = getenv("QKDRIVE_A");
  if (!a || !*a) {
    char dir[kHostPath - 64];
    if (!UserFolder(dir, sizeof dir)) {
      BatchMessage("no home folder for drive A (set QKDRIVE_A)");
      return false;
    }
    if (!MakeFolders(dir)) {
      BatchMessage(strerror(errno), dir);
      return false;
    }
    setenv("QKDRIVE_A", dir, 1);
    char lib[kHostPath];
    if (!FindNoCase(dir, "MENU.LB", lib, sizeof lib)) {
      // A folder that holds a backup or an unfinished rewrite had a library
      // whose content lives on there: a starter library in its place would
      // be taken for it, and its next rewrite would delete the backup.
      char kept[kHostPath];
      for (const char* name : {"MENU.BAK", "MENU.$$$"}) {
        if (!FindNoCase(dir, name, kept, sizeof kept)) continue;
        snprintf(lib, sizeof lib, "%s/MENU.LB", dir);
        fprintf(stderr,
                "qk: %s is missing, but %s may hold its content: check it, then restore it with: "
                "cp -p '%s' '%s' (no starter library is written while it is there)\n",
                lib, kept, kept, lib);
        return false;
      }
      std::string text(32768, '\0');
      uint8_t* bytes = reinterpret_cast<uint8_t*>(text.data());
      // Titled in the account's language; nothing rewrites it later.
      size_t n = StarterLibrary(bytes, text.size(), CatalogueFromEnvironment());
      snprintf(lib, sizeof lib, "%s/MENU.LB", dir);
      if (n == 0 || !WriteNew(lib, bytes, n)) {
        BatchMessage("cannot write the starter library", lib);
        return false;
      }
    }
  }
  if (!getenv("QKLIB")) setenv("QKLIB", "A:\\MENU.LB", 1);
  return true;
}

}  // namespace qk

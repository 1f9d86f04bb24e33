// The sources of `qk import`, read into items: desktop entries (Name,
// Exec without its field codes, the main category as the page), a list of
// "title<TAB>command" lines (blank line: next page), and the mc user menu
// (hotkey and title, then the indented command lines).
#include "batch/import_sources.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

namespace qk {
namespace {

bool EndsWith(const std::string& s, const char* end) {
  const size_t n = strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    fprintf(stderr, "qk import: %s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  std::string l;
  while (std::getline(f, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return true;
}

// The categories a desktop entry's menu files sort by.
constexpr const char* kMainCategories[] = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game",
                                           "Graphics", "Network", "Office", "Science", "Settings", "System",
                                           "Utility"};

std::string MainCategory(const std::string& list) {
  size_t i = 0;
  while (i < list.size()) {
    size_t e = list.find(';', i);
    if (e == std::string::npos) e = list.size();
    const std::string c = list.substr(i, e - i);
    for (const char* m : kMainCategories)
      if (c == m) return c;
    i = e + 1;
  }
  return "Other";
}

// A string value's escapes: \s, \n, \t, \r and \\.
std::string Unescape(const std::string& v) {
  std::string o;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      o += v[i];
      continue;
    }
    const char c = v[++i];
    o += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return o;
}

// Exec without its field codes (%f, %U, %i, ...); "%%" is a "%".
std::string CommandOfExec(const std::string& exec) {
  std::string o;
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] != '%' || i + 1 == exec.size()) {
      o += exec[i];
      continue;
    }
    if (exec[++i] == '%') o += '%';
  }
  // The blanks a removed code leaves.
  std::string t;
  for (char c : Trim(o))
    if (!(c == ' ' && !t.empty() && t.back() == ' ')) t += c;
  return t;
}

bool ReadDesktopEntry(const std::string& path, std::vector<ImportItem>& out) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  std::string name, exec, categories, type;
  bool inEntry = false, hidden = false;
  unsigned nameLine = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    if (l.empty() || l[0] == '#') continue;
    if (l[0] == '[') {
      inEntry = l == "[Desktop Entry]";
      continue;
    }
    const size_t eq = l.find('=');
    if (!inEntry || eq == std::string::npos) continue;
    const std::string key = Trim(l.substr(0, eq)), value = Unescape(Trim(l.substr(eq + 1)));
    if (key == "Name") {
      name = value;
      nameLine = static_cast<unsigned>(n + 1);
    } else if (key == "Exec") {
      exec = value;
    } else if (key == "Categories") {
      categories = value;
    } else if (key == "Type") {
      type = value;
    } else if ((key == "NoDisplay" || key == "Hidden") && value == "true") {
      hidden = true;
    }
  }
  // What a menu of applications shows: applications with a command.
  if (hidden || type != "Application" || name.empty() || exec.empty()) return true;
  out.push_back({"", name, {AsBatchLine(CommandOfExec(exec))}, MainCategory(categories), path, nameLine});
  return true;
}

bool ReadDesktopFolder(const std::string& dir, std::vector<ImportItem>& out, std::set<std::string>* seen) {
  DIR* d = opendir(dir.c_str());
  if (!d) return seen != nullptr;  // an XDG folder that is not there holds nothing
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (EndsWith(e->d_name, ".desktop")) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    if (seen && !seen->insert(n).second) continue;
    if (!ReadDesktopEntry(dir + "/" + n, out)) return false;
  }
  return true;
}

// title<TAB>command, one a line; "#" comments; a blank line starts the
// next page.
bool ReadList(const std::string& path, std::vector<ImportItem>& out) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  std::string base = BaseName(path);
  base = base.substr(0, base.find('.'));
  int page = 1;
  bool any = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string l = Trim(lines[n]);
    if (l.empty()) {
      if (any) ++page;
      any = false;
      continue;
    }
    if (l[0] == '#') continue;
    const size_t tab = l.find('\t');
    if (tab == std::string::npos) {
      fprintf(stderr, "qk import: %s:%zu: no tab between title and command\n", path.c_str(), n + 1);
      return false;
    }
    const std::string group = page == 1 ? base : base + std::to_string(page);
    out.push_back({"", Trim(l.substr(0, tab)), {AsBatchLine(Trim(l.substr(tab + 1)))}, group, path,
                   static_cast<unsigned>(n + 1)});
    any = true;
  }
  return true;
}

// A batch line from an mc command: its macros for the file under the
// cursor become the item's parameter %1, the current folder the
// processor's own; every other "%" reaches the shell as written.
std::string McCommand(const std::string& line) {
  std::string o = !line.empty() && strchr("/*#", line[0]) ? " " : "";
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%' || i + 1 == line.size()) {
      o += line[i] == '%' ? "%%" : std::string(1, line[i]);
      continue;
    }
    const char c = line[++i];
    if (strchr("fpstx", c)) o += "%1";
    else if (c == 'd' || c == 'D') o += ".";
    else o += std::string("%%") + c;
  }
  return o;
}

// An entry is a line that starts in column 1 with its hotkey, a blank and
// its title; its commands are the indented lines after it. Lines that
// start with "+" or "=" are conditions, "#" comments, shell_patterns= a
// setting of the menu's own.
bool ReadMcMenu(const std::string& path, std::vector<ImportItem>& out) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  ImportItem* cur = nullptr;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    if (l.empty() || l[0] == '#') continue;
    if (l[0] == ' ' || l[0] == '\t') {
      const std::string c = Trim(l);
      if (cur && !c.empty()) cur->body.push_back(McCommand(c));
      continue;
    }
    if (l[0] == '+' || l[0] == '=' || l.rfind("shell_patterns=", 0) == 0) continue;
    std::string label(1, l[0]);
    out.push_back({label, Trim(l.substr(1)), {}, "MC", path, static_cast<unsigned>(n + 1)});
    cur = &out.back();
  }
  return true;
}

}  // namespace

std::string AsBatchLine(const std::string& command) {
  std::string o;
  // A line that begins with "/", "*" or "#" would start an item, a page or
  // a setting: the blank before it is passed over when it runs.
  if (!command.empty() && strchr("/*#", command[0])) o += ' ';
  for (char c : command) o += c == '%' ? "%%" : std::string(1, c);
  return o;
}

bool ReadImportSource(const std::string& path, std::vector<ImportItem>& out) {
  struct stat sb;
  if (stat(path.c_str(), &sb) != 0) {
    fprintf(stderr, "qk import: %s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  if (S_ISDIR(sb.st_mode)) return ReadDesktopFolder(path, out, nullptr);
  if (EndsWith(path, ".desktop")) return ReadDesktopEntry(path, out);
  const std::string base = BaseName(path);
  if (base == "menu" || EndsWith(base, ".menu")) return ReadMcMenu(path, out);
  return ReadList(path, out);
}

bool ReadInstalledApplications(std::vector<ImportItem>& out) {
  std::vector<std::string> dirs;
  const char* home = getenv("XDG_DATA_HOME");
  if (home && *home) dirs.push_back(home);
  else if (getenv("HOME")) dirs.push_back(std::string(getenv("HOME")) + "/.local/share");
  const char* data = getenv("XDG_DATA_DIRS");
  std::string list = data && *data ? data : "/usr/local/share:/usr/share";
  size_t i = 0;
  while (i <= list.size()) {
    size_t e = list.find(':', i);
    if (e == std::string::npos) e = list.size();
    if (e > i) dirs.push_back(list.substr(i, e - i));
    i = e + 1;
  }
  std::set<std::string> seen;
  for (const std::string& d : dirs)
    if (!ReadDesktopFolder(d + "/applications", out, &seen)) return false;
  return true;
}

}  // namespace qk

// What `qk import` reads: XDG desktop entries, a plain list of titles and
// commands, and the Midnight Commander user menu, each turned into items
// in UTF-8 grouped into pages.
#pragma once
#include <string>
#include <vector>

namespace qk {

struct ImportItem {
  std::string label;  // wished for (an mc hotkey); empty: a number
  std::string title;
  std::vector<std::string> body;  // batch lines: "%" already doubled
  std::string group;              // the page it goes on (named after it)
  std::string file;               // where it came from, for messages
  unsigned line;
};

// Reads one SOURCE: a folder of .desktop files, a .desktop file, an mc menu
// (a file named "menu" or "*.menu"), else a list. False after one line on
// stderr.
bool ReadImportSource(const std::string& path, std::vector<ImportItem>& out);
// The applications installed for this user: the .desktop files of
// $XDG_DATA_HOME/applications and of each $XDG_DATA_DIRS/applications, the
// first of each name counting.
bool ReadInstalledApplications(std::vector<ImportItem>& out);

// A shell command as a batch line: "%" doubled, so the batch processor
// hands it to the shell as written.
std::string AsBatchLine(const std::string& command);

}  // namespace qk

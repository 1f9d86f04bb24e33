// The table of qk's subcommands: one entry a tool, read by the dispatch in
// main, by the batch lines' QK CHECK and friends, and by the help.
#include <strings.h>

#include "batch/tools.h"

namespace qk {

const ToolEntry kTools[] = {
    {"check", CheckCommand, "qk check [LIBRARY]"},
    {"edit", EditCommand, "qk edit [--force] [LIBRARY] [+LINE] [PAGEFILE]"},
    {"list", ListCommand, "qk list [LIBRARY] [--format text|tsv|json]"},
    {"run", RunCommand, "qk run [--dry-run] [LIBRARY] ITEM [PARAMETER...]"},
    {"add", AddCommand, "qk add [LIBRARY] [--page N] [--label L] TITLE -- COMMAND-LINE... | --editor"},
    {"import", ImportCommand, "qk import [--into LIBRARY] [--force] [--lossy] [--desktop] SOURCE..."},
};
const size_t kToolCount = sizeof kTools / sizeof kTools[0];

ToolMain FindTool(const char* word) {
  if (!word) return nullptr;
  for (const ToolEntry& t : kTools)
    if (strcasecmp(word, t.name) == 0) return t.main;
  return nullptr;
}

}  // namespace qk

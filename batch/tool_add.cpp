// qk add [LIBRARY] [--page N] [--label L] TITLE -- COMMAND-LINE...: one
// item put at the first free row of a page, with the filler items and page
// lines the layout needs written for the user; the library written through
// the rewrite with its backup, and only when the check finds nothing new.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "batch/tools.h"
#include "core/program.h"
#include "library/item_place.h"
#include "platform/sjis.h"

namespace qk {
namespace {

constexpr const char* kAddUsage =
    "usage: qk add [LIBRARY] [--page N] [--label L] TITLE -- COMMAND-LINE...\n"
    "       qk add [LIBRARY] --editor\n"
    "Puts an item with TITLE and the command line (the words after --, joined\n"
    "by blanks, one body line) at the first free row of page N (1 to 10;\n"
    "default: the first page with a free row). A free row is one past the last\n"
    "item or one that holds a filler (an item without title and body). The\n"
    "filler items and page lines needed for the item to show there are\n"
    "written with it. The label is L, else the row's number (index + 1) in\n"
    "three digits, or the smallest free one when another item has that.\n"
    "--editor adds the editor item (index 200, the XFER key) running\n"
    "qk edit %QKLIB% +0, when the library has none.\n"
    "The library (made when it does not exist) is written anew with its old\n"
    "content kept as its .BAK, and only when qk check finds nothing in it that\n"
    "it did not find before. Exit status: 0 added, 1 not added, 2 usage.\n";

constexpr const char* kEditorLine = "qk edit %QKLIB% +0";

struct AddArgs {
  const char* words[2] = {};
  int wordCount = 0;
  int page = 0;  // 1..10; 0: the first with room
  const char* label = nullptr;
  bool editor = false;
  std::string command;
  bool hasCommand = false;
};

// Reads the words from argv[1] on and returns false where the usage should be shown. The first --
// ends the options, so those after it belong to the command: T -- ls --page 2 gives the command
// "ls --page 2". An option that lacks its value matches no option branch and is refused by the
// dash test.
bool ParseArgs(int argc, const char* const* argv, AddArgs& a) {
  for (int i = 1; i < argc; ++i) {
    const char* w = argv[i];
    if (strcmp(w, "--") == 0) {
      a.hasCommand = true;
      for (int k = i + 1; k < argc; ++k) a.command += std::string(k > i + 1 ? " " : "") + argv[k];
      break;
    }
    if (strcmp(w, "--page") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long n = strtol(argv[++i], &end, 10);
      // An empty value parses as 0 and an overflowing one as the largest long, so the range test
      // refuses both.
      if (*end || n < 1 || n > 10) return false;
      a.page = static_cast<int>(n);
    } else if (strcmp(w, "--label") == 0 && i + 1 < argc) {
      a.label = argv[++i];
    } else if (strcmp(w, "--editor") == 0) {
      a.editor = true;
    } else if (w[0] == '-' && w[1] != 0) {
      return false;
    } else if (a.wordCount < 2) {
      a.words[a.wordCount++] = w;
    } else {
      return false;
    }
  }
  // With --editor the one word allowed is the library, and --label may still be given. Without it
  // a title and a non-empty command are both required.
  if (a.editor) return !a.hasCommand && a.wordCount <= 1 && !a.page;
  return a.hasCommand && !a.command.empty() && a.wordCount >= 1;
}

// On failure it names the text in the message and leaves out as it was.
bool ToSjis(const std::string& utf8, std::string& out, const char* what) {
  // A character takes at least one byte in UTF-8 and at most two in Shift-JIS, so twice the length
  // is room enough.
  std::string b(utf8.size() * 2 + 1, '\0');
  size_t n = 0;
  if (!Utf8ToSjisExact(utf8.data(), utf8.size(), reinterpret_cast<uint8_t*>(b.data()), b.size(), &n)) {
    fprintf(stderr, "qk add: the %s \"%s\" has a character without a Shift-JIS code\n", what, utf8.c_str());
    return false;
  }
  b.resize(n);
  out = b;
  return true;
}

// The numbers follow the order of the page lines in a library: 0 for the setup, 1 to 10 for the
// pages, then the editor and idle sections. PlaceItem gets this function as its source of names.
std::string SectionName(int k) {
  if (k == 0) return "SETUP";
  if (k == 11) return "EDITOR";
  if (k == 12) return "IDLE";
  return "PAGE" + std::to_string(k);
}

// Index 25 is page 2, row 6: 25 / 20 + 1 and 25 % 20 + 1.
std::string Where(int index) {
  if (index == 200) return "the editor item (key XFER)";
  return "page " + std::to_string(index / 20 + 1) + ", row " + std::to_string(index % 20 + 1);
}

}  // namespace

// Builds the new library in memory, compares the check's findings on the old and the new bytes,
// and hands the result to RewriteToolLibrary as the last step that can fail. Status 2 covers a bad
// call or a library that does not resolve; other failures give 1.
int AddCommand(BatchState& st, int argc, const char* const* argv) {
  if (argc > 1 && strcmp(argv[1], "--help") == 0) {
    fputs(kAddUsage, stdout);
    return 0;
  }
  AddArgs a;
  if (!ParseArgs(argc, argv, a)) {
    fputs(kAddUsage, stderr);
    return 2;
  }
  // One word alone is the title and leaves library null; of two words the first is the library.
  // With --editor, words[0] is still null when none was named.
  const char* library = a.editor ? a.words[0] : a.wordCount == 2 ? a.words[0] : nullptr;
  const char* title = a.editor ? nullptr : a.words[a.wordCount - 1];
  ToolLibrary lib;
  if (!ResolveNewToolLibrary(st, library, lib)) return 2;
  std::vector<unsigned char> bytes;
  const bool existed = ReadWholeFile(lib.host.c_str(), bytes);
  if (!existed) {
    // Only a missing file starts a new library. Any other read error must stop here, or an
    // existing library would be taken for a new one.
    if (errno != ENOENT) {
      BatchMessage(strerror(errno), lib.display.c_str());
      return 1;
    }
    std::string head;
    ToSjis(NewLibraryHead(), head, "head");
    // The new head gets CR LF and the end mark here, so the steps below can treat it like bytes
    // read from a file.
    for (size_t k = 0; k < head.size(); ++k) {
      if (head[k] == '\n') bytes.push_back('\r');
      bytes.push_back(static_cast<unsigned char>(head[k]));
    }
    bytes.push_back(0x1A);
  }
  std::unique_ptr<Program> p = LoadToolProgram(st, lib, bytes);

  int index = -1;
  NewItem item;
  if (a.editor) {
    if (ItemExists(p->lib, kEditorItem)) {
      fprintf(stderr, "qk add: %s has an editor item already (line %u)\n", lib.display.c_str(),
              p->lib.items[kEditorItem].line);
      return 1;
    }
    index = kEditorItem;
    // The catalogue's title goes in byte for byte; it does not pass through ToSjis as a user's
    // title does.
    item.title.assign(reinterpret_cast<const char*>(Txt(*p).starterEditor.bytes), Txt(*p).starterEditor.len);
    item.body.push_back(kEditorLine);
  } else {
    // Page 3 starts the search at 2 and confines it to that page; no page starts at 0 and lets it
    // run on.
    index = FirstFreeRow(*p, a.page ? a.page - 1 : 0, a.page != 0);
    if (index < 0) {
      if (a.page) fprintf(stderr, "qk add: page %d of %s has no free row\n", a.page, lib.display.c_str());
      else fprintf(stderr, "qk add: no page of %s has a free row\n", lib.display.c_str());
      return 1;
    }
    std::string line;
    if (!ToSjis(title, item.title, "title") || !ToSjis(a.command, line, "command line")) return 1;
    item.body.push_back(line);
  }
  if (a.label) {
    if (!ToSjis(a.label, item.label, "label")) return 1;
  } else {
    item.label = FreeLabel(*p, index);
  }

  std::vector<uint8_t> out;
  const char* why = "";
  if (!PlaceItem(*p, bytes, index, item, SectionName, out, &why)) {
    fprintf(stderr, "qk add: %s: %s\n", lib.display.c_str(), why);
    return 1;
  }
  // What the check finds in the new library that it did not find before.
  std::vector<CheckFinding> before;
  // For a new library the list stays empty, so each finding in it counts as fresh.
  if (existed) before = ToolFindings(st, lib, bytes, false);
  size_t fresh = 0;
  for (const CheckFinding& f : ToolFindings(st, lib, out, false)) {
    bool known = false;
    for (const CheckFinding& b : before) known = known || b.text == f.text;
    if (known) continue;
    fprintf(stderr, "%s:%u: %s\n", lib.display.c_str(), f.line, f.text.c_str());
    ++fresh;
  }
  if (fresh > 0) {
    fprintf(stderr, "qk add: not written: the check finds what is above in the new library\n");
    return 1;
  }
  if (!RewriteToolLibrary(st, lib, out, "add")) return 1;
  // One Shift-JIS byte can become three in UTF-8, as a half-width katakana does, hence three times
  // the length; resize then cuts the string to what was written.
  std::string label(item.label.size() * 3 + 1, '\0');
  label.resize(SjisToUtf8(reinterpret_cast<const uint8_t*>(item.label.data()), item.label.size(), label.data(),
                          label.size()));
  printf("added item %d, label %s: %s of %s\n", index, label.c_str(), Where(index).c_str(), lib.display.c_str());
  return 0;
}

}  // namespace qk

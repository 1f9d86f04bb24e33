// qk edit [LIBRARY] [+LINE] [PAGEFILE]: the library (or the page file) in
// the user's editor as a UTF-8 copy, written back as the program reads it,
// through the rewrite that keeps the backup.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "batch/tools.h"
#include "library/backup_hint.h"
#include "library/edit_copy.h"
#include "library/rewrite.h"
#include "platform/machine.h"
#include "platform/sjis.h"

namespace qk {

namespace {

constexpr const char* kEditUsage =
    "usage: qk edit [--force] [LIBRARY] [+LINE] [PAGEFILE]\n"
    "Opens the library (or, when PAGEFILE follows, that page file) in $VISUAL,\n"
    "else $EDITOR, else vi, at LINE, as a UTF-8 copy with LF line ends, line\n"
    "for line. When the editor succeeds and the copy changed, the file is\n"
    "written back in Shift-JIS with CR LF and its end mark, after the check\n"
    "(qk check) has shown what it finds; the old file is kept as its .BAK.\n"
    "A character without a Shift-JIS code, or a change made to the file\n"
    "meanwhile, writes nothing and keeps the copy. A read-only file is not\n"
    "opened, as the menu does not open it either; --force edits it all the same.\n";

struct EditArgs {
  const char* library = nullptr;
  const char* page = nullptr;
  unsigned long line = 0;
  bool force = false;  // a read-only file too
};

// Takes "+12" and "-12", but not "+" or "+1x". An empty word fails on w[0], so w[1] is not read
// past its end.
bool IsLineWord(const char* w) {
  if ((w[0] != '+' && w[0] != '-') || w[1] < '0' || w[1] > '9') return false;
  for (const char* c = w + 1; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

// The line test comes before the dash test, or "-12" would be refused as an unknown option. The
// first free word is the library, the second the page file, and a third is an error. A lone "-"
// counts as a name.
bool ParseArgs(int argc, const char* const* argv, EditArgs& a) {
  for (int i = 1; i < argc; ++i) {
    const char* w = argv[i];
    if (IsLineWord(w)) a.line = strtoul(w + 1, nullptr, 10);
    else if (strcmp(w, "--force") == 0) a.force = true;
    else if (w[0] == '-' && w[1] != 0) return false;
    else if (!a.library) a.library = w;
    else if (!a.page) a.page = w;
    else return false;
  }
  return true;
}

// fclose stands first in the return so that the file is closed after a short write too, and its
// result counts because buffered bytes may fail only then.
bool WriteFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

// The copy in UTF-8 takes up to four bytes for one of the file (a byte
// without a character becomes a private-use character).
std::string ReadText(const std::string& path, bool* ok) {
  std::vector<unsigned char> b;
  *ok = ReadWholeFile(path.c_str(), b, nullptr, 4 * kToolReadCap);
  return std::string(b.begin(), b.end());
}

// A variable set to nothing is passed over like one that is not set.
const char* Editor() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* v = getenv(name);
    if (v && *v) return v;
  }
  return "vi";
}

// The editor's command as the shell takes it (it may carry options), the
// line and the copy as its arguments.
int RunEditor(const std::string& copy, unsigned long line) {
  // The shell splits the editor's own words but takes the arguments through "$@" unsplit: with "vi
  // -n" it runs vi -n "$@", and a blank in the copy's path does no harm.
  std::string cmd = std::string(Editor()) + " \"$@\"";
  char lineArg[32];
  snprintf(lineArg, sizeof lineArg, "+%lu", line);
  std::vector<char*> argv;
  // The word after the command string becomes $0 and is not part of "$@". Without qk-edit there,
  // the line or the copy would be lost to it.
  char sh[] = "sh", c[] = "-c", zero[] = "qk-edit";
  argv.push_back(sh);
  argv.push_back(c);
  argv.push_back(cmd.data());
  argv.push_back(zero);
  if (line > 0) argv.push_back(lineArg);
  std::string copyArg = copy;
  argv.push_back(copyArg.data());
  argv.push_back(nullptr);
  return SpawnWait("/bin/sh", argv.data(), false).status;
}

// End of input means no, so that the loop in EditCommand cannot go round without a user; a bare
// RETURN means yes.
bool AskAgain() {
  fputs("qk edit: open the copy in the editor again? [Y/n] ", stderr);
  fflush(stderr);
  char answer[64];
  if (!fgets(answer, sizeof answer, stdin)) {
    fputs("\n", stderr);
    return false;
  }
  return answer[0] != 'n' && answer[0] != 'N';
}

// The format may hold one or two %s; with one, b is passed and ignored.
void Say(const char* format, const char* a, const char* b = "") {
  fprintf(stderr, "qk edit: ");
  fprintf(stderr, format, a, b);
  fputc('\n', stderr);
}

// Words the fault FromEditCopy reported: U+1F600 is shown as the character itself, then (U+1F600).
// The value 0xFFFFFFFF stands for bytes that form no character.
std::string Name(uint32_t u) {
  char buf[32];
  if (u == 0xFFFFFFFF) return "bytes that are not UTF-8";
  std::string s = "'";
  char tmp[4];
  s.append(tmp, EncodeUtf8(u, tmp));
  snprintf(buf, sizeof buf, "' (U+%04X)", u);
  return s + buf + " has no Shift-JIS code";
}

}  // namespace

// Until RewriteFile near the end, only the copy is written. The file is read once to make the copy
// and once more just before the write, to see whether it changed meanwhile. Status 0 means written
// or left unchanged, 1 not written, 2 that the editor was never started.
int EditCommand(BatchState& st, int argc, const char* const* argv) {
  if (argc > 1 && strcmp(argv[1], "--help") == 0) {
    fputs(kEditUsage, stdout);
    return 0;
  }
  EditArgs args;
  if (!ParseArgs(argc, argv, args)) {
    fputs(kEditUsage, stderr);
    return 2;
  }
  ToolLibrary target;
  if (!ResolveToolLibrary(st, args.library, target)) return 2;
  const bool pageFile = args.page != nullptr;
  if (pageFile) {
    // The line number is the library's; a page file opens at its start.
    if (!ResolveToolLibrary(st, args.page, target)) return 2;
    args.line = 0;
  }
  std::vector<unsigned char> original;
  uint64_t size = 0;
  bool existed = ReadWholeFile(target.host.c_str(), original, &size);
  // A page file may be missing: original stays empty and the editor starts on an empty text. A
  // missing library is an error.
  if (!existed && !(pageFile && errno == ENOENT)) {
    SayUnreadable(target.display.c_str(), errno, size);
    return 2;
  }
  if (existed && !args.force && ReadOnlyFile(target.host.c_str())) {
    Say("%s is read-only: not opened (qk edit --force edits it all the same)", target.display.c_str());
    return 1;
  }
  // Kept until the end: its text shows whether the user changed anything, and FromEditCopy needs
  // it to turn the edited text back into bytes.
  const EditCopy copy = MakeEditCopy(original.data(), original.size());

  const char* tmpdir = getenv("TMPDIR");
  std::string dir = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/qk-edit.XXXXXX";
  // mkdtemp fills in the X's in dir itself, so copyPath can be built only after it. The new
  // directory is the user's alone, which lets the copy have a plain name.
  if (!mkdtemp(dir.data())) {
    BatchMessage(strerror(errno), dir.c_str());
    return 2;
  }
  const char* base = strrchr(target.host.c_str(), '/');
  const std::string copyPath = dir + "/" + (base ? base + 1 : target.host.c_str()) + ".utf8.txt";
  // rmdir removes an empty directory only, so one in which the editor left files of its own stays.
  auto discard = [&] {
    unlink(copyPath.c_str());
    rmdir(dir.c_str());
  };
  if (!WriteFile(copyPath, copy.text)) {
    BatchMessage(strerror(errno), copyPath.c_str());
    discard();
    return 2;
  }

  unsigned long line = args.line;
  EditBack back;
  // Only text that converts back to Shift-JIS leaves the loop by break; a fault asks the user and
  // goes round again on the same copy.
  for (;;) {
    const int status = RunEditor(copyPath, line);
    bool ok = false;
    const std::string edited = ReadText(copyPath, &ok);
    struct stat sb;
    // A failed read does not prove that the copy is gone, so lstat decides.
    if (!ok && lstat(copyPath.c_str(), &sb) != 0 && errno == ENOENT) {
      // The editor (or the user in it) removed the copy: nothing to keep.
      char code[16];
      snprintf(code, sizeof code, "%d", status);
      Say("the editor ended with status %s and the copy is gone: nothing written", code);
      rmdir(dir.c_str());
      return 1;
    }
    if (status != 0 || !ok) {
      char code[16];
      snprintf(code, sizeof code, "%d", status);
      // A copy still equal to its first text holds no work and is removed; one that changed or
      // cannot be read is kept.
      if (ok && edited == copy.text) {
        Say("the editor ended with status %s: nothing written", code);
        discard();
      } else {
        Say("the editor ended with status %s: nothing written; the copy is kept: %s", code, copyPath.c_str());
      }
      return 1;
    }
    if (edited == copy.text) {
      discard();
      return 0;
    }
    back = FromEditCopy(copy, edited);
    if (back.ok) break;
    fprintf(stderr, "%s:%u:%u: %s\n", copyPath.c_str(), back.line, back.column, Name(back.character).c_str());
    Say("nothing written; the edited copy is kept: %s", copyPath.c_str());
    if (!AskAgain()) return 1;
    // The next round opens at the fault and not at the line first asked for.
    line = back.line;
  }

  // What the program will make of the new file, before it is written.
  std::vector<unsigned char> bytes(back.bytes.begin(), back.bytes.end());
  // Findings do not stop the write; their count only decides on the pause at the end.
  const size_t found = PrintCheck(st, target, bytes, pageFile, stdout);
  fflush(stdout);

  std::vector<unsigned char> now;
  const bool stillThere = ReadWholeFile(target.host.c_str(), now);
  // Whole contents are compared, not times. The first test also catches a file that appeared or
  // vanished during the edit.
  if (stillThere != existed || (existed && now != original)) {
    Say("%s changed while it was being edited: not written; the edited copy is kept: %s", target.display.c_str(),
        copyPath.c_str());
    return 1;
  }
  auto m = std::make_unique<Machine>();
  // RewriteFile takes a DOS path, so the new machine needs the host folder of each drive letter
  // first.
  for (int d = 0; d < 26; ++d) DosSetDriveRoot(m->dos, d, DosDriveRoot(st.drives, d));
  Message failed{};
  if (!RewriteFile(*m, target.dos.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), &failed)) {
    char text[256];
    // One byte is held back for the zero that the next line adds.
    size_t n = SjisToUtf8(failed.text, static_cast<size_t>(failed.len), text, sizeof text - 1);
    text[n] = 0;
    if (m->dos.notKept) snprintf(text + n, sizeof text - n, " (%s)", m->dos.notKept);
    Say("%s: %s: nothing written; the edited copy is kept: ", target.display.c_str(), text);
    fprintf(stderr, "  %s\n", copyPath.c_str());
    return 1;
  }
  discard();
  // Waits only when both input and output are terminals, so a script is not held up.
  if (found > 0 && isatty(0) && isatty(1)) {
    fputs("qk edit: written, with the findings above; press RETURN to go on ", stdout);
    fflush(stdout);
    char answer[64];
    if (!fgets(answer, sizeof answer, stdin)) fputs("\n", stdout);
  }
  return 0;
}

}  // namespace qk

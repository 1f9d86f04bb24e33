// One batch line at a time: the built-in commands of COMMAND.COM that batch
// files need, transfers to other batch files, QK_EXE, and the host shell for
// everything else.
#include <cctype>
#include <signal.h>
#include <sys/stat.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/batch.h"
#include "batch/tools.h"
#include "platform/sjis.h"

// Takes an already expanded line and decides in a fixed order who runs it. ExecuteLine strips "@",
// drops labels and shows the line if echo is on, then Command tries the built-ins, the QK tools, a
// batch file of that name and, last, /bin/sh. BatchState is the shared memory between lines: the
// echo flag, the frame stack, the drive table, the last status and the names whose values are
// Shift-JIS. Line text stays Shift-JIS until it is printed or handed to a tool, a folder change or
// the shell. Failures are reported through BatchMessage.
extern char** environ;

namespace qk {
namespace {

// Loops because write may take only part of the bytes, and goes on after an interrupting signal.
// On another error the rest of the text is dropped without a message.
void Out(const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(1, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}
void Out(const char* s) { Out(s, strlen(s)); }

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

size_t SkipBlanks(const BatchLine& line, size_t i) {
  while (i < line.len && IsBlank(line.bytes[i])) ++i;
  return i;
}

size_t WordEnd(const BatchLine& line, size_t i) {
  while (i < line.len && !IsBlank(line.bytes[i])) ++i;
  return i;
}

// The second byte of a Shift-JIS pair can have the value of a lower case letter, so the byte after
// a lead byte is passed over. Changing it would turn the character into a different one.
void UpperName(char* s) {
  bool lead = false;
  for (; *s; ++s) {
    uint8_t b = static_cast<uint8_t>(*s);
    if (lead) lead = false;
    else if (IsSjisLead(b)) lead = true;
    else if (b >= 'a' && b <= 'z') *s = static_cast<char>(b - 32);
  }
}

// Keeps the list of variables whose values are Shift-JIS; ExpandLine and ChildEnvironment read it
// to know what needs converting. A slot with an empty first byte is free. A name that is too long,
// or that finds no free slot, is not recorded and so counts as a host value.
void MarkSjisName(BatchState& st, const char* name, bool sjis) {
  for (auto& n : st.sjisNames) {
    if (n[0] && strcmp(n, name) == 0) {
      if (!sjis) n[0] = 0;
      return;
    }
  }
  if (!sjis || strlen(name) >= kSjisName) return;
  for (auto& n : st.sjisNames) {
    if (!n[0]) {
      strcpy(n, name);
      return;
    }
  }
}

// Splits the words from `i` into a frame's %0..%9: blanks separate them.
void FillArgs(BatchFrame& f, const BatchLine& line, size_t i) {
  // -1 marks an argument that was not given, which ExpandLine turns into nothing. The words lie
  // one after another in args, each with its own zero: "FOO A BC" gives starts 0, 4 and 6. The
  // first word that does not fit ends the filling.
  for (int& a : f.argStart) a = -1;
  size_t o = 0;
  for (int k = 0; k < kBatchArgs; ++k) {
    i = SkipBlanks(line, i);
    if (i >= line.len) break;
    size_t end = WordEnd(line, i);
    size_t n = end - i;
    if (o + n + 1 > sizeof f.args) break;
    memcpy(f.args + o, line.bytes + i, n);
    f.args[o + n] = 0;
    f.argStart[k] = static_cast<int>(o);
    o += n + 1;
    i = end;
  }
}

void Echo(BatchState& st, const BatchLine& line, size_t rest) {
  if (rest < line.len && line.bytes[rest] == '.') {  // ECHO. and ECHO.text
    // Three bytes of room for each input byte, since a one-byte half-width katakana takes three in
    // UTF-8.
    char text[kBatchExpanded * 3];
    size_t n = TerminalText(line, rest + 1, line.len, text, sizeof text);
    Out(text, n);
    Out("\n");
    return;
  }
  size_t a = SkipBlanks(line, rest);
  size_t b = line.len;
  while (b > a && IsBlank(line.bytes[b - 1])) --b;
  const char* word = reinterpret_cast<const char*>(line.bytes + a);
  if (a == b) {
    Out(st.echo ? "ECHO is on\n" : "ECHO is off\n");
    return;
  }
  // The length is compared first because the word has no zero at its end. It also makes ON and OFF
  // count only when they stand alone: "ECHO ON AIR" has six bytes here and is printed.
  if (b - a == 2 && strncasecmp(word, "ON", 2) == 0) { st.echo = true; return; }
  if (b - a == 3 && strncasecmp(word, "OFF", 3) == 0) { st.echo = false; return; }
  // One delimiter after ECHO separates; the rest is printed as it stands.
  size_t from = rest < line.len ? rest + 1 : rest;
  char text[kBatchExpanded * 3];
  size_t n = TerminalText(line, from, line.len, text, sizeof text);
  Out(text, n);
  Out("\n");
}

void Set(BatchState& st, const BatchLine& line, size_t rest) {
  size_t a = SkipBlanks(line, rest);
  if (a >= line.len) {
    for (char** e = environ; *e; ++e) {
      const char* eq = strchr(*e, '=');
      char name[kSjisName];
      size_t nl = eq ? static_cast<size_t>(eq - *e) : 0;
      bool sjis = false;
      // A name too long for this buffer cannot be in the list, as MarkSjisName refuses it, so its
      // entry is printed as it stands.
      if (eq && nl < sizeof name) {
        memcpy(name, *e, nl);
        name[nl] = 0;
        for (const auto& n : st.sjisNames) sjis = sjis || (n[0] && strcmp(n, name) == 0);
      }
      if (sjis) {
        char text[kBatchExpanded * 3];
        size_t vl = strlen(eq + 1);
        size_t n = SjisToUtf8(reinterpret_cast<const uint8_t*>(eq + 1), vl, text, sizeof text);
        Out(*e, nl + 1);
        Out(text, n);
      } else {
        Out(*e);
      }
      Out("\n");
    }
    return;
  }
  // Searching byte by byte is sound here: "=" lies below the range of Shift-JIS second bytes.
  // Blanks before the sign stay part of the name, and a line with no sign or no name is a syntax
  // error.
  const uint8_t* eq = static_cast<const uint8_t*>(memchr(line.bytes + a, '=', line.len - a));
  if (!eq || eq == line.bytes + a) {
    BatchMessage("Syntax error");
    return;
  }
  char name[256];
  size_t nl = static_cast<size_t>(eq - (line.bytes + a));
  if (nl >= sizeof name) {
    BatchMessage("Syntax error");
    return;
  }
  memcpy(name, line.bytes + a, nl);
  name[nl] = 0;
  // ExpandLine looks up the upper case name first, so the variable must be stored under that form.
  UpperName(name);
  const char* value = reinterpret_cast<const char*>(eq + 1);
  // ExpandLine ends the line with a zero, so the value reads as a C string up to the end of the
  // line, trailing blanks included. "SET X=" has nothing there and removes X.
  if (*value == 0) {
    unsetenv(name);
    MarkSjisName(st, name, false);
  } else {
    setenv(name, value, 1);
    MarkSjisName(st, name, true);
  }
  if (strncmp(name, "QKDRIVE_", 8) == 0) LoadDrives(st);
}

void Pause() {
  Out("Press any key to continue . . .");
  unsigned char c;
  // On a terminal one key must be enough without Enter, so line mode goes off, with echo, and with
  // signals, which makes Ctrl+C a key like the others. The old settings have to be put back before
  // returning. With other input one byte is consumed, and end of file ends the pause at once.
  if (isatty(0)) {
    termios old, raw;
    if (tcgetattr(0, &old) == 0) {
      raw = old;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(0, TCSANOW, &raw);
      if (read(0, &c, 1) < 0) c = 0;
      tcflush(0, TCIFLUSH);  // the rest of a key's sequence
      tcsetattr(0, TCSANOW, &old);
    }
  } else if (read(0, &c, 1) < 0) {
    c = 0;
  }
  Out("\n");
}

void ChangeDir(BatchState& st, const BatchLine& line, size_t rest) {
  size_t a = SkipBlanks(line, rest);
  size_t b = line.len;
  while (b > a && IsBlank(line.bytes[b - 1])) --b;
  if (a == b) {
    char cwd[kHostPath];
    if (getcwd(cwd, sizeof cwd)) {
      Out(cwd);
      Out("\n");
    }
    return;
  }
  char path[kHostPath];
  // A path with a drive letter is translated through the drive table; anything else is taken as a
  // host path and only changes encoding. Everything between the outer blanks is one path, so "CD
  // My Files" needs no quotes.
  if (IsDrivePath(line.bytes + a, b - a)) {
    char dos[1024];
    size_t n = b - a < sizeof dos ? b - a : sizeof dos - 1;
    memcpy(dos, line.bytes + a, n);
    dos[n] = 0;
    if (!HostPathOfDos(st, dos, path, sizeof path)) {
      BatchMessage("Invalid drive specification", dos);
      return;
    }
  } else {
    TerminalText(line, a, b, path, sizeof path);
  }
  if (chdir(path) != 0) BatchMessage("Invalid directory", path);
}

void RunExe(BatchState& st, const BatchLine& line, size_t rest) {
  // Large enough for all the words: each is followed in the line by a blank or by its end, so the
  // zero added after it takes that place.
  char args[kBatchExpanded + 1];
  char* argv[kBatchArgs + 2];
  int argc = 0;
  argv[argc++] = st.exePath;
  size_t o = 0;
  size_t i = rest;
  // Leaves room in argv for the program's path in front and the null at the end. Words beyond
  // kBatchArgs are not passed on.
  while (argc < kBatchArgs + 1) {
    i = SkipBlanks(line, i);
    if (i >= line.len) break;
    size_t end = WordEnd(line, i);
    memcpy(args + o, line.bytes + i, end - i);
    args[o + end - i] = 0;
    argv[argc++] = args + o;
    o += end - i + 1;
    i = end;
  }
  argv[argc] = nullptr;
  RunMenu(st, argv);
}

void RunShell(BatchState& st, const BatchLine& line, size_t from, size_t wordEnd) {
  static_assert(kBatchExpanded * 4 < 64 * 1024);
  char cmd[kBatchExpanded * 4];
  ShellValues& values = st.shellValues;
  bool badDrive = false;
  // The two ways to fail are told apart by badDrive. The values go to the child through its
  // environment, beside the command text, so both must reach the same SpawnWait call.
  if (!ShellForm(st, line, from, cmd, sizeof cmd, &badDrive, values)) {
    BatchMessage(badDrive ? "Invalid drive specification" : "Line too long");
    return;
  }
  // A drive-qualified command word must name something that exists.
  if (IsDrivePath(line.bytes + from, wordEnd - from)) {
    char dos[1024];
    size_t n = wordEnd - from < sizeof dos ? wordEnd - from : sizeof dos - 1;
    memcpy(dos, line.bytes + from, n);
    dos[n] = 0;
    char host[kHostPath];
    if (!HostPathOfDos(st, dos, host, sizeof host) || access(host, X_OK) != 0) {
      BatchMessage("Bad command or file name", dos);
      return;
    }
  }
  char sh[] = "sh", c[] = "-c";
  char* argv[] = {sh, c, cmd, nullptr};
  ChildEnd e = SpawnWait("/bin/sh", argv, false, &st, values.entry);
  st.lastStatus = e.status;
  if (e.status < 0) BatchMessage("Cannot start /bin/sh");
  // Ctrl+C ended the command: on DOS the batch job ended there; in this
  // loop that means the menu again.
  if (e.signal == SIGINT && PendingSignal() == 0) AbandonRunBatch(st);
}

// Compares device and inode, so two spellings of a path or a symbolic link still match. A file
// that cannot be examined matches nothing.
bool SameFile(const char* a, const char* b) {
  struct stat x, y;
  return stat(a, &x) == 0 && stat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Without CALL the new file takes over the current frame, so the caller's path and offset are gone
// and its remaining lines do not run. With CALL, or when no frame exists yet, a new frame goes on
// top. The current frame is frames[depth - 1], so depth must be raised before it is used. At the
// depth limit the stack stays as it was.
bool Transfer(BatchState& st, const BatchLine& line, size_t from, const char* path, bool call) {
  if (call || st.depth == 0) {
    if (st.depth >= kBatchDepth) {
      BatchMessage("Too many nested CALLs", path);
      return false;
    }
    ++st.depth;
  }
  BatchFrame& f = st.frames[st.depth - 1];
  snprintf(f.path, sizeof f.path, "%s", path);
  f.offset = 0;
  char launcher[kHostPath];
  f.launcher = LauncherPath(st, launcher, sizeof launcher) && SameFile(path, launcher);
  if (f.launcher && st.once) {  // qk run ends where the loop would go on
    st.depth = 0;
    return true;
  }
  // `from` points at the command word itself, which therefore becomes %0.
  FillArgs(f, line, from);
  return true;
}

enum class Builtin { None, Echo, Set, Rem, Pause, Cls, Cd, Call, Exe };

// Reads the leading letters and sets `rest` just behind them. What follows must be the end, a
// blank or one of the listed signs, so "ECHO.text" is ECHO with `rest` on the dot and "CD.." works
// without a blank, while "SET1" is no built-in.
Builtin Match(const BatchLine& line, size_t i, size_t* rest) {
  size_t j = i;
  while (j < line.len && ((line.bytes[j] | 0x20) >= 'a' && (line.bytes[j] | 0x20) <= 'z'))
    ++j;
  if (j < line.len && line.bytes[j] == '_') {
    // QK_EXE is the only built-in name with an underscore.
    if (line.len - i >= 6 && strncasecmp(reinterpret_cast<const char*>(line.bytes + i), "QK_EXE", 6) == 0 &&
        (line.len - i == 6 || IsBlank(line.bytes[i + 6]))) {
      *rest = i + 6;
      return Builtin::Exe;
    }
    return Builtin::None;
  }
  *rest = j;
  if (j < line.len && !IsBlank(line.bytes[j]) && !strchr(".\\/:;,=+", line.bytes[j]))
    return Builtin::None;
  struct Name { const char* name; Builtin b; };
  static const Name kNames[] = {
      {"ECHO", Builtin::Echo}, {"SET", Builtin::Set},  {"REM", Builtin::Rem},
      {"PAUSE", Builtin::Pause}, {"CLS", Builtin::Cls}, {"CD", Builtin::Cd},
      {"CHDIR", Builtin::Cd},  {"CALL", Builtin::Call},
  };
  size_t n = j - i;
  for (const auto& k : kNames)
    if (strlen(k.name) == n && strncasecmp(k.name, reinterpret_cast<const char*>(line.bytes + i), n) == 0)
      return k.b;
  return Builtin::None;
}

// QK CHECK and QK EDIT are this processor's own, as QK_EXE is: the word QK
// alone would transfer to the launcher batch. The words after them reach
// the tool as UTF-8, DOS paths as they stand.
bool RunTool(BatchState& st, const BatchLine& line, size_t i, size_t end) {
  if (end - i != 2 || strncasecmp(reinterpret_cast<const char*>(line.bytes + i), "QK", 2) != 0) return false;
  size_t a = SkipBlanks(line, end);
  size_t e = WordEnd(line, a);
  char word[8];
  if (e - a >= sizeof word) return false;
  memcpy(word, line.bytes + a, e - a);
  word[e - a] = 0;
  ToolMain tool = FindTool(word);
  if (!tool) return false;
  static char text[kBatchExpanded * 3];
  char* argv[kBatchArgs + 1];
  int argc = 0;
  size_t o = 0;
  // Starts at the word after QK, so the tool sees its own name as argv[0]: "QK EDIT X" gives EDIT
  // and X.
  for (size_t k = a; argc < kBatchArgs;) {
    k = SkipBlanks(line, k);
    if (k >= line.len) break;
    size_t ke = WordEnd(line, k);
    size_t n = TerminalText(line, k, ke, text + o, sizeof text - o - 1);
    text[o + n] = 0;
    argv[argc++] = text + o;
    o += n + 1;
    k = ke;
  }
  argv[argc] = nullptr;
  // A drive the tool gives a host path is its own: the batch lines after
  // it see the drives as they were.
  bool unmapped[26];
  // Notes the letters without a folder before the tool runs. Afterwards only letters that were
  // free then are cleared, in the environment and in the drive table alike, so that the two agree.
  for (int d = 0; d < 26; ++d) unmapped[d] = DosDriveRoot(st.drives, d)[0] == 0;
  st.lastStatus = tool(st, argc, argv);
  for (int d = 0; d < 26; ++d) {
    if (!unmapped[d] || DosDriveRoot(st.drives, d)[0] == 0) continue;
    char name[] = "QKDRIVE_A";
    name[8] = static_cast<char>('A' + d);
    unsetenv(name);
    DosSetDriveRoot(st.drives, d, "");
  }
  return true;
}

// ECHO text > FILE and ECHO text | CMD: DOS redirects a built-in's output;
// here the shell does it, so such a line is the shell's.
bool Redirects(const BatchLine& line, size_t from) {
  for (size_t k = from; k < line.len; ++k)
    if (line.bytes[k] == '>' || line.bytes[k] == '<' || line.bytes[k] == '|') return true;
  return false;
}

// `call` matters only if the word turns out to be a batch file; built-ins and shell commands run
// the same way after CALL. CALL handles its remainder by calling this function again, and CALL
// alone does nothing.
void Command(BatchState& st, BatchLine& line, size_t i, bool call) {
  size_t rest = 0;
  Builtin b = Match(line, i, &rest);
  if (b == Builtin::Echo && Redirects(line, rest)) {
    // The shell's own echo takes the line; its name is lower case there.
    for (size_t k = i; k < rest; ++k) line.bytes[k] = static_cast<uint8_t>(tolower(line.bytes[k]));
    b = Builtin::None;
  }
  switch (b) {
    case Builtin::Echo: Echo(st, line, rest); return;
    case Builtin::Set: Set(st, line, rest); return;
    case Builtin::Rem: return;
    case Builtin::Pause: Pause(); return;
    case Builtin::Cls:
      // The escape sequence is sent only to a terminal, so redirected output does not collect it.
      if (isatty(1)) Out("\x1b[H\x1b[2J");
      return;
    case Builtin::Cd: ChangeDir(st, line, rest); return;
    case Builtin::Call: {
      size_t a = SkipBlanks(line, rest);
      if (a < line.len) Command(st, line, a, true);
      return;
    }
    case Builtin::Exe: RunExe(st, line, rest); return;
    case Builtin::None: break;
  }
  size_t end = WordEnd(line, i);
  if (RunTool(st, line, i, end)) return;
  char path[kHostPath];
  if (FindBatchFile(st, line.bytes + i, end - i, path, sizeof path)) {
    Transfer(st, line, i, path, call);
    return;
  }
  RunShell(st, line, i, end);
}

}  // namespace

void BatchMessage(const char* text, const char* what) {
  char buf[kHostPath + 256];
  int n = what ? snprintf(buf, sizeof buf, "qk: %s: %s\n", what, text)
               : snprintf(buf, sizeof buf, "qk: %s\n", text);
  if (n < 0) return;
  // snprintf returns the length the whole text would have had, which can exceed the buffer.
  // Without this limit the write would read past its end.
  size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
  KeepAfterLoop(buf, len, false);
  if (write(2, buf, len) < 0) return;
}

void ExecuteLine(BatchState& st, BatchLine& line, bool call) {
  size_t i = SkipBlanks(line, 0);
  bool quiet = false;
  if (i < line.len && line.bytes[i] == '@') {
    quiet = true;
    i = SkipBlanks(line, i + 1);
  }
  if (i >= line.len || line.bytes[i] == ':') return;  // empty lines and labels
  // The line is shown before it runs, so a plain "ECHO OFF" still appears once and "@ECHO OFF"
  // does not. The "@" silences just its own line.
  if (st.echo && !quiet) {
    char cwd[kHostPath];
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    char text[kBatchExpanded * 3];
    size_t n = TerminalText(line, i, line.len, text, sizeof text);
    Out(cwd);
    Out(">");
    Out(text, n);
    Out("\n");
  }
  Command(st, line, i, call);
}

}  // namespace qk

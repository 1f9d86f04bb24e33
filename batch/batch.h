// The batch processor: runs QK.BAT, QK$.BAT and every other batch file the
// way COMMAND.COM runs them, so that the launcher loop works on Linux. One
// line at a time is read from the file, at the byte where the previous line
// ended, from the file as it is then, so a rewrite of the running file
// takes effect at the next line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/types.h>

#include "batch/batch_files.h"
#include "core/catalogue.h"
#include "platform/dos.h"

namespace qk {

// Characters of a batch line before its CR, as DOS takes them.
inline constexpr int kBatchLineMax = 127;
// The launcher's line 4: "%QKTMP%QK$ " and the 127 bytes that the
// parameter prompt takes.
inline constexpr int kLauncherLineMax = 11 + 127;
// A line after expansion (variables may be long, PATH for one).
inline constexpr int kBatchExpanded = 8192;

// Appends n bytes to the NUL-ended text out[0..o) of capacity cap; false,
// and nothing written, when they and the NUL do not fit.
inline bool Append(char* out, size_t cap, size_t& o, const char* s, size_t n) {
  if (o + n + 1 > cap) return false;
  std::memcpy(out + o, s, n);
  o += n;
  out[o] = 0;
  return true;
}
// Nested CALLs; a transfer without CALL replaces its frame and never counts.
inline constexpr int kBatchDepth = 16;
inline constexpr int kBatchArgs = 10;  // %0..%9
inline constexpr int kSjisNames = 64;
inline constexpr int kSjisName = 64;

// One running batch file.
struct BatchFrame {
  char path[kHostPath];         // host path, checked anew for every line
  long offset;                  // where the next line begins
  char args[kBatchExpanded];    // %0..%9, each NUL-terminated, one after another
  int argStart[kBatchArgs];     // -1: the argument is absent
  bool launcher;                // the batch folder's QK.BAT
};

// A batch line after expansion: its bytes, and for each byte whether it came
// from a host variable (already UTF-8) rather than from Shift-JIS text, and
// whether it belongs to the value of a variable that holds a path (1 and 2
// take turns, so two values side by side stay two words).
struct BatchLine {
  uint8_t bytes[kBatchExpanded + 1];
  uint8_t host[kBatchExpanded + 1];
  uint8_t pathWord[kBatchExpanded + 1];
  size_t len;
};

// The names of the variables a shell line's paths are handed over in:
// QK_ARG_1, QK_ARG_2, ... in the command's environment only.
inline constexpr const char* kShellValuePrefix = "QK_ARG_";
inline constexpr int kShellValues = 32;
struct ShellValues {
  char text[kBatchExpanded * 4];       // NAME=value entries, one after another
  size_t used;
  const char* entry[kShellValues + 1];  // null-terminated
  int count;
};

struct BatchState {
  BatchFrame frames[kBatchDepth];
  int depth;              // frames in use; 0: no batch runs
  bool echo;              // ECHO ON / OFF
  DosDrives drives;       // the drive letters, for DOS paths
  mutable DirCache dirs;  // the folders their lookups read
  BatchFiles files;       // the batch files read so far
  char exePath[kHostPath];  // QK_EXE: this build's qk_exe
  // Variables that SET gave a value: their values are Shift-JIS, as DOS
  // programs expect; inherited host variables are left as the host has them.
  char sjisNames[kSjisNames][kSjisName];
  int lastStatus;         // exit status of the last command
  bool lastPassError;     // the last pass of the menu ended with an error
  bool stopped;           // qk stopped the loop (and said why)
  int lockFd;             // the batch folder, locked for the loop's life; -1: none
  char privateFolder[kHostPath];  // this loop's own batch folder; "": none
  bool loopSet;                   // this loop set QKLOOP
  bool outerLoopSet;              // ... which held outerLoop before
  char outerLoop[kHostPath];
  ShellValues shellValues;  // the paths of the shell line that runs
  bool once;              // qk run: the launcher is not run again
};

// --- set-up (setup.cpp) ---
// Drive A and QKLIB as an AUTOEXEC.BAT would set them, for an account
// with nothing configured; writes the starter library once. Existing files
// and variables are kept. False (with a message) when the folder cannot be
// made.
bool FreshSetup();
// The starter library, Shift-JIS with CR LF and the end mark, titled in the
// catalogue's language. Returns the length, 0 when cap is too small.
size_t StarterLibrary(uint8_t* out, size_t cap, const Catalogue& texts = kJapaneseTexts);

// --- the processor ---
// Fills the drive table from QKDRIVE_A..Z and finds qk_exe among the
// program's own files (install_layout.h; QK_EXE_OVERRIDE names another one).
void BatchInit(BatchState& st);
void LoadDrives(BatchState& st);

// qk [ARG]: runs QK.BAT of the batch directory (QKTMP) with ARG as %1; when
// that file does not exist yet, runs QK_EXE ARG first and goes on at line 4.
// Returns the process exit status.
int RunLauncher(BatchState& st, int argc, const char* const* argv);

// qk run: the launcher QK.BAT from its line 4, which the program left in
// the batch folder with the run batch: the item's run batch with its
// parameters, and nothing after it (the call of the launcher ends the run).
void RunOnce(BatchState& st);
// Runs batch lines until no batch file is left.
void RunBatch(BatchState& st);
// Runs one pass of the menu program. A pass that did not end as the program
// ends (not started, killed, an exit code other than 0 and 1) stops the
// loop with one line on stderr: the run batch on disk is an earlier pass's.
void RunMenu(BatchState& st, char* const argv[]);
// Ctrl+C ended the running command: the rest of the run batch is skipped
// and the launcher runs again, as the run batch's last line would have it.
void AbandonRunBatch(BatchState& st);
// Ends every batch level with one message.
void StopLoop(BatchState& st, const char* text, const char* what);
// 128 + N after signal N, 1 when qk stopped the loop or the last pass ended
// with an error, else 0.
int LoopExitCode(const BatchState& st);

// --- the batch folder (loop_folder.cpp) ---
// Set by every loop for what it runs: the QKTMP of that loop. A qk that
// inherits it with the same QKTMP runs inside a loop's item.
inline constexpr const char* kLoopVariable = "QKLOOP";
// With QKTMP unset, or inherited from an outer loop: a private folder for
// this loop on a free drive letter, QKTMP set to that drive's root; private
// folders of loops that are gone are removed first. With QKTMP set: that
// folder. Either is locked, so a second loop there refuses to start. False
// after a one-line message.
bool PrepareBatchFolder(BatchState& st);
// The lock released, the private folder removed, QKLOOP as it was (a tool
// such as qk run has a loop of its own inside the running one).
void ReleaseBatchFolder(BatchState& st);
// The highest drive letter without a folder, 0 when none is free.
char FreeDrive(const BatchState& st);
// QKDRIVE_x set to `folder` for this loop and every program it starts.
bool MapDrive(BatchState& st, char letter, const char* folder);

// --- the library argument (host_arg.cpp) ---
// Whether qk's argument is a host path rather than a selector letter or a
// DOS path ("X:...").
bool IsHostPathArgument(const char* arg);
// Whether a value of QKLIB or QK_x is a host path ("/...", "~/...", "./...",
// "../..."); anything else is the DOS path the menu program takes.
bool IsHostPathValue(const char* value);
// A host path with a leading "~/" taken as the home folder, into out.
void HomePath(const char* path, char* out, size_t cap);
// The DOS path (UTF-8) of the library at host path `arg` ("~/" is the home
// folder), mapping its folder onto a drive letter when no mapped drive
// holds it. 0, or an exit code after a one-line message naming `shown`
// (the path itself when null).
int HostLibraryArgument(BatchState& st, const char* arg, char* out, size_t cap, const char* shown = nullptr);
// qk's words checked before anything is set up or shown: at most one, a
// subcommand, a DOS path, a host path, or a selector letter whose QK_x is
// set. 0, or 2 after one line on stderr.
int CheckLoopArguments(int argc, const char* const* argv);
// The variable the menu will take its library from (QKLIB with no
// argument, QK_x for a selector), when it holds a host path, set to the DOS
// path of that library. 0, or an exit code after a one-line message.
int HostLibraryVariable(BatchState& st, const char* arg);

// Reads the line that starts at `offset` of the file: its bytes before CR,
// LF or the end mark (at most cap), the full length in `len` (it may exceed
// cap) and the offset of the next line. False at the end of the file.
// *missing is set when the file cannot be opened.
bool ReadBatchLine(BatchFiles& files, const char* path, long offset, uint8_t* out, size_t cap, size_t* len,
                   long* next, bool* missing);

// Expands %%, %0..%9 and %NAME% of one line. False when the result would not
// fit the buffer.
bool ExpandLine(const BatchState& st, const BatchFrame* frame, const uint8_t* in, size_t n,
                BatchLine& out);

// Runs one expanded line: a built-in, a batch transfer (or a nested batch
// when `call`), QK_EXE, or the host shell.
void ExecuteLine(BatchState& st, BatchLine& line, bool call);

// --- paths and words (words.cpp) ---
// The host path of a DOS path in any form (drive, root-relative,
// drive-relative, current folder), through the machine model's resolver:
// the menu program finds the same file. Components from the first missing
// one on keep their spelling. False when the drive is unmapped.
bool HostPathOfDos(const BatchState& st, const char* dos, char* out, size_t cap);
// The launcher QK.BAT in the batch folder, found as the menu program finds
// it. False when QKTMP's drive is unmapped or a folder on the way is missing.
bool LauncherPath(const BatchState& st, char* out, size_t cap);
// Whether `s` begins with a drive letter, ":" and "\".
bool IsDrivePath(const uint8_t* s, size_t n);
// The batch file a command word names: NAME or NAME.BAT in the current
// directory or the batch directory, or a DOS or host path to one, found
// without regard to case. False when the word names no batch file.
bool FindBatchFile(const BatchState& st, const uint8_t* word, size_t n, char* out, size_t cap);
// Text for the terminal: Shift-JIS parts converted to UTF-8.
size_t TerminalText(const BatchLine& line, size_t from, size_t to, char* out, size_t cap);
// dir/entry for the entry `name` means without regard to case, by the
// machine model's own lookup (through `dirs`, when given, so an unchanged
// folder is not read again); false when none.
bool FindNoCase(const char* dir, const char* name, char* out, size_t cap, DirCache* dirs = nullptr);

// --- the line for the host shell (shell_form.cpp) ---
// The line as the host shell gets it: UTF-8, every drive-qualified DOS path
// on a mapped drive and every path variable's value turned into its host
// path, which stays one word and never shell syntax wherever it stands (a
// path that is not plain characters goes into `values`, and the line refers
// to it). False when it does not fit, or when a word names an unmapped
// drive (*badDrive is then set).
bool ShellForm(const BatchState& st, const BatchLine& line, size_t from, char* out, size_t cap,
               bool* badDrive, ShellValues& values);

// --- child processes (spawn.cpp) ---
// How a child ended.
struct ChildEnd {
  int status;      // exit code; 128 + signal when killed; -1: not started
  int signal;      // the signal that ended it, 0 when it exited
  int startErrno;  // why it could not be started
  bool errorEnd;   // the menu program reported an error end
};
// Runs a program in a process group of its own and waits for it. The group
// holds the terminal while it runs; ending signals sent to qk are passed on
// to it; after a death by signal the terminal is restored. `menu`: the
// program is QK_EXE (its error end is reported, and it is known to use the
// alternate screen).
// `env`: the environment is ChildEnvironment(*env, menu, extra) (this
// process's own when null). The menu program ends with a hang-up when qk
// dies.
ChildEnd SpawnWait(const char* path, char* const argv[], bool menu, const BatchState* env = nullptr,
                   const char* const* extra = nullptr);
// SIGTERM, SIGHUP and SIGINT end the loop: they are passed to the running
// child, and PendingSignal tells the loop which one came.
void InstallSignalHandlers();
int PendingSignal();  // 0: none

// --- the terminal (terminal.cpp) ---
// Saves the modes of qk's terminal, once at start.
void SaveTerminal();
// Puts back the saved modes, leaves the alternate screen (or, while the
// loop holds it, comes back to it), mouse reporting off, cursor shown.
void RestoreTerminal(bool menu);
// The loop's whole session on the terminal's alternate screen, so the
// terminal shows what it showed before once the loop ends (the terminal
// display only; a loop inside another loop's item uses the outer one's).
void EnterLoopScreen();
// Back on the terminal's own screen; the lines kept meanwhile written.
void LeaveLoopScreen();
// After a command: a command that left the alternate screen (a full-screen
// program ending) is taken back to the loop's.
void BackOnLoopScreen();
// Ctrl+Z: the shell gets its own screen while the loop is stopped, and the
// loop's comes back (cleared, the stopped program draws anew) on fg.
void SuspendLoopScreen();
void ResumeLoopScreen();
// Lines on stderr while the loop holds the screen, kept to be written again
// once it has left; `relayed` is the menu's own line, never written before.
// Each menu pass forgets what came before it.
void KeepAfterLoop(const char* text, size_t len, bool relayed);
void ForgetKeptLines();
// The terminal when qk is its foreground job (and may hand it to a child),
// else -1.
int JobTerminal();
void GiveTerminal(int fd, pid_t group);
void TakeTerminal(int fd);

// --- host text (host_text.cpp) ---
// Variables the menu program reads as DOS text: QKLIB, QKTMP, QK_x.
bool IsProgramVariable(const char* name, size_t len);
// Those and the page-edit variables QKPG..: their values are paths, each
// one word for the shell.
bool IsPathVariable(const char* name, size_t len);
// Every program variable inherited from the host converts to Shift-JIS;
// false after one line naming the first that does not.
bool CheckHostEnvironment(const BatchState& st);
// qk's argument in Shift-JIS; false after one line when it cannot be.
bool ArgumentToSjis(const char* arg, uint8_t* out, size_t cap, size_t* len);
// A variable's value as DOS text: Shift-JIS (converted into buf when the
// host set it); null when unset.
const char* DosVariable(const BatchState& st, const char* name, char* buf, size_t cap);
// The environment for a child: the menu program gets its variables in
// Shift-JIS, the shell gets every variable in UTF-8, and `extra` (NAME=value
// entries, null-terminated) in place of inherited variables of the names
// the line's values use (kShellValuePrefix). Valid until the next call.
char* const* ChildEnvironment(const BatchState& st, bool forProgram, const char* const* extra = nullptr);

// The version of this build.
const char* BatchVersion();

// --- messages ---
void BatchMessage(const char* text, const char* what = nullptr);

}  // namespace qk

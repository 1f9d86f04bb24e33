// The batch processor: runs QK.BAT, QK$.BAT and every other batch file the
// way COMMAND.COM runs them, so that the launcher loop works on Linux. One
// line at a time is read from the file, at the byte where the previous line
// ended; the file is opened anew for every line, so a rewrite of the running
// file takes effect at the next line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

namespace qk {

// Characters of a batch line before its CR, as DOS takes them.
inline constexpr int kBatchLineMax = 127;
// A line after expansion (variables may be long, PATH for one).
inline constexpr int kBatchExpanded = 8192;
// Nested CALLs; a transfer without CALL replaces its frame and never counts.
inline constexpr int kBatchDepth = 16;
inline constexpr int kBatchArgs = 10;  // %0..%9
inline constexpr int kSjisNames = 64;
inline constexpr int kSjisName = 64;

// One running batch file.
struct BatchFrame {
  char path[kHostPath];         // host path, opened anew for every line
  long offset;                  // where the next line begins
  char args[kBatchExpanded];    // %0..%9, each NUL-terminated, one after another
  int argStart[kBatchArgs];     // -1: the argument is absent
};

// A batch line after expansion: its bytes, and for each byte whether it came
// from a host variable (already UTF-8) rather than from Shift-JIS text.
struct BatchLine {
  uint8_t bytes[kBatchExpanded + 1];
  uint8_t host[kBatchExpanded + 1];
  size_t len;
};

struct BatchState {
  BatchFrame frames[kBatchDepth];
  int depth;              // frames in use; 0: no batch runs
  bool echo;              // ECHO ON / OFF
  Dos dos;                // only the drive table is used, for DOS paths
  char exePath[kHostPath];  // QK_EXE: this build's qk_exe
  // Variables that SET gave a value: their values are Shift-JIS, as DOS
  // programs expect; inherited host variables are left as the host has them.
  char sjisNames[kSjisNames][kSjisName];
  int lastStatus;         // exit status of the last command
  bool interrupted;       // Ctrl+C ended the batch
};

// --- set-up (setup.cpp) ---
// Drive A, QKTMP and QKLIB as an AUTOEXEC.BAT would set them, for an account
// with nothing configured; writes the starter library once. Existing files
// and variables are kept. False (with a message) when the folder cannot be
// made.
bool FreshSetup();
// The starter library, Shift-JIS with CR LF and the end mark. Returns the
// length, 0 when cap is too small.
size_t StarterLibrary(uint8_t* out, size_t cap);

// --- the processor ---
// Fills the drive table from QKDRIVE_A..Z and finds qk_exe beside the
// running program (QK_EXE_OVERRIDE names another one).
void BatchInit(BatchState& st);
void LoadDrives(BatchState& st);

// qk [ARG]: runs QK.BAT of the batch directory (QKTMP) with ARG as %1; when
// that file does not exist yet, runs QK_EXE ARG first and goes on at line 4.
// Returns the process exit status.
int RunLauncher(BatchState& st, int argc, const char* const* argv);

// Runs batch lines until no batch file is left.
void RunBatch(BatchState& st);

// Reads the line that starts at `offset` of the file: its bytes before CR,
// LF or the end mark (at most cap), the full length in `len` (it may exceed
// cap) and the offset of the next line. False at the end of the file.
// *missing is set when the file cannot be opened.
bool ReadBatchLine(const char* path, long offset, uint8_t* out, size_t cap, size_t* len,
                   long* next, bool* missing);

// Expands %%, %0..%9 and %NAME% of one line. False when the result would not
// fit the buffer.
bool ExpandLine(const BatchState& st, const BatchFrame* frame, const uint8_t* in, size_t n,
                BatchLine& out);

// Runs one expanded line: a built-in, a batch transfer (or a nested batch
// when `call`), QK_EXE, or the host shell.
void ExecuteLine(BatchState& st, BatchLine& line, bool call);

// --- paths and words (words.cpp) ---
// A drive-qualified DOS path ("A:\..."): its host path. False when the drive
// is unmapped. Case is matched as DOS does where the path exists.
bool HostPathOfDos(const BatchState& st, const char* dos, char* out, size_t cap);
// Whether `s` begins with a drive letter, ":" and "\".
bool IsDrivePath(const uint8_t* s, size_t n);
// The batch file a command word names: NAME or NAME.BAT in the current
// directory or the batch directory, or a DOS or host path to one, found
// without regard to case. False when the word names no batch file.
bool FindBatchFile(const BatchState& st, const uint8_t* word, size_t n, char* out, size_t cap);
// The line as the host shell gets it: UTF-8, every drive-qualified DOS path
// on a mapped drive replaced by its host path (quoted for the shell when
// needed). False when it does not fit, or when a word names an unmapped
// drive (*badDrive is then set).
bool ShellForm(const BatchState& st, const BatchLine& line, size_t from, char* out, size_t cap,
               bool* badDrive);
// Text for the terminal: Shift-JIS parts converted to UTF-8.
size_t TerminalText(const BatchLine& line, size_t from, size_t to, char* out, size_t cap);
// A folder entry matching `name` without regard to case; false when none.
bool FindNoCase(const char* dir, const char* name, char* out, size_t cap);

// --- child processes (spawn.cpp) ---
// Runs a program and waits for it; the child takes Ctrl+C (SIGINT) with the
// default action while this process ignores it. Returns the exit status,
// 128 + signal when it was killed, -1 when it could not be started.
int SpawnWait(const char* path, char* const argv[]);
// Ctrl+C while no child runs ends the batch, as answering "Y" to DOS's
// "Terminate batch job" did; a batch that only transfers to itself can then
// still be stopped.
void InstallBreakHandler();
bool TakeBreak();  // whether a Ctrl+C came since the last call; clears it

// The version of this build.
const char* BatchVersion();

// --- messages ---
void BatchMessage(const char* text, const char* what = nullptr);

}  // namespace qk

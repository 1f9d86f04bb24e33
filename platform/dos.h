// DOS services over POSIX: file handles, drive letters mapped to host
// folders, the environment block and the command tail.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dir_cache.h"

namespace qk {

inline constexpr int kDosHandles = 20;
inline constexpr int kHostPath = 4096;

enum class DosOp : uint8_t { Create, Open, Read, Write, Seek, Rename, Delete, Close, Count };

// Fault injection: the call number `at` (1-based, counted over the op kind,
// or over every op when `op` is Count) fails, or stops the process.
struct DosFaults {
  DosOp op = DosOp::Count;
  uint32_t at = 0;      // 0: no fault
  bool stop = false;    // stop the process instead of failing
  uint32_t calls[static_cast<int>(DosOp::Count) + 1] = {};
};

struct DosFile {
  int fd;     // host descriptor while used
  bool used;  // false: the handle is free (a zeroed table is all free)
};

// The drive table: the host folder of each drive letter, packed one after
// another so a start touches only the bytes its drives take (DosDriveRoot
// reads them). The DOS model holds one; the batch processor holds its own.
struct DosDrives {
  char pool[26 * kHostPath];
  uint32_t at[26];
  uint16_t len[26];           // 0: unmapped
  uint32_t poolLen;
  char defaultDrive;          // 'A'..'Z'
};

// Bytes read ahead for a run of reads of one handle into one buffer.
struct DosAhead {
  uint16_t handle;  // 0: none
  uint8_t* base;    // where the reads land, one after another
  uint32_t filled;  // bytes of base the host read holds
  uint32_t taken;   // bytes of them the reads have returned
  bool end;         // the file ended within them
};

struct Dos {
  DosFile files[kDosHandles];
  DosDrives drives;
  uint8_t env[32768];         // NAME=value NUL ... NUL
  size_t envLen;
  uint8_t tail[128];          // length byte, text, CR
  DosFaults faults;
  // What path lookups learnt of the folders they scanned (a cache: lookups
  // through a const Dos keep it too).
  mutable DirCache dirs;
  DosAhead ahead;
  uint16_t emptyLater;        // a handle whose file is still to be emptied (0: none)
  char emptyLaterPath[kHostPath];  // ... and its host path
  // Why the last replace could not give its new file the old one's
  // permissions, ACL or extended attributes (nullptr: it could).
  const char* notKept;
};

struct Machine;

// Fills drives, environment and command tail from the host process.
// argv[1..] become the tail: a blank, then the arguments joined by blanks.
void DosInit(Machine& m, int argc, const char* const* argv, const char* const* envp);

// False when ResolveDosPath can never give the two DOS paths one host
// path: their last names, both ASCII, differ other than in case (the
// lookup keeps a name or takes an entry that matches it so). Spares
// resolving both to compare them.
bool DosPathsMayMeet(const char* a, const char* b);

// The host folder of drive `index` (0 for A), "" when unmapped.
const char* DosDriveRoot(const DosDrives& d, int index);
inline const char* DosDriveRoot(const Dos& d, int index) { return DosDriveRoot(d.drives, index); }
// Maps drive `index` to `root` ("" unmaps it); false (and unmapped) when
// the path does not fit kHostPath.
bool DosSetDriveRoot(DosDrives& d, int index, const char* root);
inline bool DosSetDriveRoot(Dos& d, int index, const char* root) { return DosSetDriveRoot(d.drives, index, root); }

// Handles are 1-based indexes plus 4, as DOS hands out 5 upwards; 0 = none.
uint16_t DosCreate(Machine& m, const char* path, uint8_t attr);   // 3Ch
uint16_t DosOpen(Machine& m, const char* path, int mode);         // 3Dh
// DosCreate whose emptying of an existing file waits: the file is made or
// opened now (so every error shows at once), emptied by DosSettle, when
// still needed. Emptying a file may wait for the disk; nothing on the way
// to the first frame should.
uint16_t DosCreateEmptyLater(Machine& m, const char* path);
// Does the emptying DosCreateEmptyLater left (skipped when the file is
// already empty). Every DOS call on that handle or that file does it
// first; the input polls do it once the first frame is out.
void DosSettle(Machine& m);
bool DosClose(Machine& m, uint16_t h);                             // 3Eh
int32_t DosRead(Machine& m, uint16_t h, void* buf, uint32_t n);    // 3Fh, -1 on error
// The reads of handle `h` that follow will fill [base, base + cap) in
// order: the host reads the file into it at once, and each read then
// takes its part without a host call. Every read still counts (and fails)
// as a read and returns what it would have; a read elsewhere, a seek, a
// write or a close first puts the file's position back where the reads
// left it. The part of the buffer the reads have not reached yet may hold
// the file's bytes early.
void DosReadAhead(Machine& m, uint16_t h, void* base, uint32_t cap);
int32_t DosWrite(Machine& m, uint16_t h, const void* buf, uint32_t n);  // 40h, -1 on error
bool DosSeek(Machine& m, uint16_t h, int32_t offset, int method, uint32_t* pos);  // 42h
bool DosDelete(Machine& m, const char* path);                      // 41h
bool DosRename(Machine& m, const char* from, const char* to);      // 56h

// Replacing an open file whole, the host's safe way (the library's
// rewrite): the new content goes to a temporary file beside the file (a
// symbolic link followed to its target), the old content is kept under a
// backup name by a hard link (a copy where the file system has none), and
// one atomic host rename puts the new file over the old. The file's name
// holds the old or the new content at every instant. This departs on
// purpose from the rule that a rename never replaces a file. The names are
// resolved once, so every step meets the same files whatever twins that
// differ in case stand beside them.
struct DosReplace {
  char target[kHostPath];  // the file itself
  char backup[kHostPath];
  char temp[kHostPath];
};
// The names for replacing the file open as `h` under DOS path `path`: the
// backup and the temporary file are the DOS paths given, or, for a symbolic
// link, the target's own name with the extension "BAK" and "$$$" beside it.
// False when the path no longer names the open file, or when either name
// would be the file itself.
bool DosReplacePrepare(Machine& m, uint16_t h, const char* path, const char* backupPath,
                       const char* tempPath, DosReplace* r);
// The old backup removed and the file kept under the backup name (counted
// as a rename); false when no backup could be made.
bool DosReplaceBackup(Machine& m, const DosReplace& r);
// The temporary file created empty with the file's permission bits, ACL
// and extended attributes (owner and group too where the process may set
// them); 0 when it fails (counted as a create), notKept saying why when
// those could not be kept: nothing is then written.
uint16_t DosReplaceCreate(Machine& m, const DosReplace& r);
// The file behind `h` forced to the disk (counted as a write): the new
// content is on the disk before its name is.
bool DosCommitFile(Machine& m, uint16_t h);
// The temporary file renamed over the file (counted as a rename).
bool DosReplaceCommit(Machine& m, const DosReplace& r);
// The temporary file removed (counted as a delete).
bool DosReplaceAbandon(Machine& m, const DosReplace& r);
// Whether a DOS path names a regular file, and its host path (not counted:
// it only looks).
bool DosRegularFile(const Dos& d, const char* path, char* host, size_t cap);

// The host path of a DOS path: drive letter mapped, "\" as separator, every
// existing component found without regard to case; a missing last component
// keeps its spelling. False when the drive is unmapped or a folder on the
// way is missing. With keepMissing, every component from the first missing
// one on keeps its spelling and a missing folder on the way is no failure
// (a path a command is about to create).
// The same over a drive table of its own, with the folders it reads kept in
// `dirs` (none kept when null).
bool ResolveDosPath(const DosDrives& d, DirCache* dirs, const char* path, char* out, size_t cap,
                    bool keepMissing = false);
inline bool ResolveDosPath(const Dos& d, const char* path, char* out, size_t cap, bool keepMissing = false) {
  return ResolveDosPath(d.drives, &d.dirs, path, out, cap, keepMissing);
}

// The entry of host folder `dir` that `name` means without regard to ASCII
// case: an exact match wins, else the first in byte order. False when none.
bool FindNoCaseEntry(const char* dir, const char* name, char* found, size_t cap);

}  // namespace qk

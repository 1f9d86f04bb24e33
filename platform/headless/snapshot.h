// Snapshots of the machine's screen as files: the text plane as UTF-8, its
// attributes in hex, the displayed graphics page as a PGM of palette
// numbers, the display state, and the composed screen as a PNG.
#pragma once
#include <cstddef>

#include "platform/text_plane.h"

namespace qk {

struct Machine;

// Room enough for each part (a cell is at most 3 bytes of UTF-8).
inline constexpr size_t kSnapTextCap = kRows * (kCols * 3 + 1);
inline constexpr size_t kSnapAttrCap = kRows * (kCols * 2 + 1);
inline constexpr size_t kSnapStateCap = 512;

// Each writes its part into out and returns the length (0 if cap is short).
size_t SnapshotText(const Machine& m, char* out, size_t cap);
size_t SnapshotAttr(const Machine& m, char* out, size_t cap);
size_t SnapshotState(const Machine& m, char* out, size_t cap);

// Whether snapshots can be written into dir; if not, err says why.
bool SnapshotDirUsable(const char* dir, char* err, size_t cap);
// Writes NAME.txt, NAME.attr, NAME.pgm, NAME.state into dir, then NAME.png
// when the renderer can make one. False after the first failed write, with
// the reason in err.
bool WriteSnapshot(const Machine& m, const char* dir, const char* name, char* err, size_t cap);

}  // namespace qk

#include "platform/headless/snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/machine.h"
#include "platform/render/render.h"
#include "platform/sjis.h"

namespace qk {

namespace {

// The character a single-byte cell shows, as Unicode. Codes without a
// printable meaning here become U+FFFD, so a row stays one line.
uint32_t SingleByteChar(uint8_t c) {
  // A cell holding 0 shows as a blank, which keeps the columns after it in place.
  if (c == 0) return ' ';
  if (c >= 0x20 && c < 0x7F) return c;  // 5Ch stays the backslash
  // Half-width katakana keep their order in Unicode: B1h gives FF61h + 10h = FF71h.
  if (c >= 0xA1 && c <= 0xDF) return 0xFF61 + (c - 0xA1);
  return 0xFFFD;
}

// A bounded output buffer: n bytes of p are used, and no terminator is added. Once ok is false it
// stays so.
struct Out {
  char* p;
  size_t cap, n;
  bool ok;
};

void Put(Out& o, const char* s, size_t len) {
  // A piece that does not fit is dropped whole, and so is each later one, even if it would fit;
  // otherwise the output could have a gap in it.
  if (!o.ok || o.n + len > o.cap) { o.ok = false; return; }
  std::memcpy(o.p + o.n, s, len);
  o.n += len;
}

void PutUnicode(Out& o, uint32_t u) {
  char b[4];
  // Put reads b only after its arguments are evaluated, so EncodeUtf8 has filled it by then. Four
  // bytes hold any UTF-8 sequence.
  Put(o, b, EncodeUtf8(u, b));
}

void PutF(Out& o, const char* fmt, int a, int b = 0) {
  char tmp[64];
  // snprintf returns the length the full text would have, and Put copies that many bytes, so each
  // format must stay below 64 characters with its numbers. The longest now, "pointer" with two int
  // values, needs at most 32.
  int len = std::snprintf(tmp, sizeof tmp, fmt, a, b);
  Put(o, tmp, static_cast<size_t>(len));
}

// write may take only part of the data, so the loop goes on from where it stopped and repeats a
// call that a signal interrupted. A length of 0 succeeds without touching data, which lets
// WriteFile pass a null body.
bool WriteAll(int fd, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t w = write(fd, p, len);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    len -= static_cast<size_t>(w);
  }
  return true;
}

bool PathOf(char* path, size_t cap, const char* dir, const char* name, const char* ext) {
  int n = std::snprintf(path, cap, "%s/%s.%s", dir, name, ext);
  // A result of cap or more means the path was cut off; it must not be used, as it would name
  // another file.
  return n > 0 && static_cast<size_t>(n) < cap;
}

// Returns false so that callers can return its result directly. The error number is passed in
// because errno may have changed since the failure.
bool Fail(char* err, size_t cap, const char* path, int e) {
  std::snprintf(err, cap, "qk: cannot write the snapshot %s: %s", path, std::strerror(e));
  return false;
}

// One file from two pieces (a header and a body; either may be empty).
bool WriteFile(const char* path, const void* a, size_t alen, const void* b, size_t blen, char* err, size_t cap) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(err, cap, path, errno);
  bool ok = WriteAll(fd, a, alen) && WriteAll(fd, b, blen);
  // Saved before close, which can overwrite errno. The first failure is the one reported.
  int e = errno;
  // Some file systems report a failed write only at close, so its result counts when the writes
  // went well.
  if (close(fd) != 0 && ok) { ok = false; e = errno; }
  return ok || Fail(err, cap, path, e);
}

// The palette numbers of a page, one byte a pixel, after the header.
bool WritePgm(const char* path, const GraphicsPlane& g, int page, const char* header, char* err, size_t cap) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(err, cap, path, errno);
  bool ok = WriteAll(fd, header, std::strlen(header));
  constexpr int kBand = 16;
  uint8_t rows[kBand][kGfxWidth];
  for (int y = 0; ok && y < kGfxHeight; y += kBand) {
    // UnpackRow yields one byte a pixel, and the rows lie in memory without gaps, so a band goes
    // out as one write of 16 * 640 = 10240 bytes. kGfxHeight must be a multiple of kBand, or the
    // last band would ask for rows below the page; 400 lines make 25 bands.
    for (int r = 0; r < kBand; ++r) UnpackRow(g, page, y + r, rows[r]);
    ok = WriteAll(fd, rows, sizeof rows);
  }
  int e = errno;
  if (close(fd) != 0 && ok) { ok = false; e = errno; }
  return ok || Fail(err, cap, path, e);
}

}  // namespace

size_t SnapshotText(const Machine& m, char* out, size_t cap) {
  Out o{out, cap, 0, true};
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      uint16_t word = m.text.ch[CellIndex(col, row)];
      CellChar c = DecodeCell(word);
      if (!c.twoByte) { PutUnicode(o, SingleByteChar(static_cast<uint8_t>(c.sjis))); continue; }
      // A two-byte character is written once, for its left half followed by
      // its right; a half standing alone shows as a blank.
      bool paired = !c.rightHalf && col + 1 < kCols &&
                    m.text.ch[CellIndex(col + 1, row)] == JisRightHalf(word);
      // The column test above keeps a left half in the last column from being paired with a cell
      // outside its row.
      if (!paired) { PutUnicode(o, ' '); continue; }
      uint32_t u = SjisToUnicode(c.sjis);
      PutUnicode(o, u == 0 ? 0x3013 : u);  // the geta mark for a code without a character
      // Steps over the right half just written with its left, so a row with one such pair has 79
      // characters for 80 cells.
      ++col;
    }
    Put(o, "\n", 1);
  }
  return o.ok ? o.n : 0;
}

size_t SnapshotAttr(const Machine& m, char* out, size_t cap) {
  Out o{out, cap, 0, true};
  static const char kHex[] = "0123456789ABCDEF";
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      uint8_t a = m.text.attr[CellIndex(col, row)];
      // High digit first: E1h becomes "E1", and a row is 160 digits and an LF.
      char two[2] = {kHex[a >> 4], kHex[a & 15]};
      Put(o, two, 2);
    }
    Put(o, "\n", 1);
  }
  return o.ok ? o.n : 0;
}

size_t SnapshotState(const Machine& m, char* out, size_t cap) {
  Out o{out, cap, 0, true};
  static const char kHex[] = "0123456789ABCDEF";
  PutF(o, "cursor %d %d\n", m.con.col, m.con.row);
  PutF(o, "cursor-shown %d\n", m.con.cursorShown ? 1 : 0);
  PutF(o, "fkey-row %d\n", m.con.fkeyRowShown ? 1 : 0);
  PutF(o, "display-page %d\n", m.gfx.displayPage);
  PutF(o, "draw-page %d\n", m.gfx.drawPage);
  PutF(o, "colour-mode %d\n", m.gfx.analog16 ? 16 : 8);
  Put(o, "palette", 7);
  for (const PaletteEntry& e : m.gfx.palette) {
    char grb[4] = {' ', kHex[e.g & 15], kHex[e.r & 15], kHex[e.b & 15]};
    Put(o, grb, 4);
  }
  Put(o, "\n", 1);
  PutF(o, "pointer %d %d\n", m.mouse.x, m.mouse.y);
  PutF(o, "pointer-shown %d\n", m.mouse.present && m.mouse.shownCounter >= 0 ? 1 : 0);
  // The tick runs while the interval timer is armed and its interrupt is
  // not masked.
  PutF(o, "clock %d\n", m.timer.armed && (m.timer.picMask & 1) == 0 ? 1 : 0);
  // Nothing to hear without a terminal: the bells rung so far are counted.
  PutF(o, "bells %u\n", static_cast<unsigned>(m.con.bells));
  return o.ok ? o.n : 0;
}

bool SnapshotDirUsable(const char* dir, char* err, size_t cap) {
  struct stat st;
  if (dir == nullptr || *dir == '\0') {
    std::snprintf(err, cap, "qk: the event script takes snapshots, but QKSNAP names no folder");
    return false;
  }
  if (stat(dir, &st) != 0) {
    std::snprintf(err, cap, "qk: QKSNAP: %s: %s", dir, std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::snprintf(err, cap, "qk: QKSNAP: %s is not a folder", dir);
    return false;
  }
  // Creating a file in a folder takes both write and search permission.
  if (access(dir, W_OK | X_OK) != 0) {
    std::snprintf(err, cap, "qk: QKSNAP: %s cannot be written: %s", dir, std::strerror(errno));
    return false;
  }
  return true;
}

bool WriteSnapshot(const Machine& m, const char* dir, const char* name, char* err, size_t cap) {
  char path[4096 + 256];
  // The text part has the largest cap of the three, so this buffer serves them all.
  char buf[kSnapTextCap];
  const char* exts[] = {"txt", "attr", "state"};
  for (const char* ext : exts) {
    // The first letter of the extension selects the formatter, so an added extension needs a
    // letter of its own or it gets the state text.
    size_t n = ext[0] == 't' ? SnapshotText(m, buf, sizeof buf)
               : ext[0] == 'a' ? SnapshotAttr(m, buf, sizeof buf)
                               : SnapshotState(m, buf, sizeof buf);
    if (!PathOf(path, sizeof path, dir, name, ext)) return Fail(err, cap, dir, ENAMETOOLONG);
    if (!WriteFile(path, buf, n, nullptr, 0, err, cap)) return false;
  }
  // The palette numbers of the displayed page, one byte a pixel.
  static const char kPgmHeader[] = "P5\n640 400\n15\n";
  int page = m.gfx.displayPage & 1;
  if (!PathOf(path, sizeof path, dir, name, "pgm")) return Fail(err, cap, dir, ENAMETOOLONG);
  if (!WritePgm(path, m.gfx, page, kPgmHeader, err, cap)) return false;
  // The PNG comes last and its outcome is not looked at: the snapshot counts as written once the
  // four data files are.
  if (PathOf(path, sizeof path, dir, name, "png")) WriteScreenPng(m, path);
  return true;
}

}  // namespace qk

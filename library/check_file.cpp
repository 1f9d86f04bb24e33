// The file as a whole: its encoding, its end, its size, its first line and
// its line ends and lengths.
#include <cstring>

#include "core/program.h"
#include "library/check_run.h"
#include "library/loader.h"
#include "platform/sjis.h"

namespace qk {

namespace {

constexpr uint8_t kCR = 0x0D, kLF = 0x0A;
constexpr uint32_t kRoom = 56594;  // the room-left figure reads 0 from here
constexpr int kMaxEncodingLines = 10;

// Valid UTF-8 with at least one character of three or four bytes (as
// Japanese text has them; pairs of half-width katakana can look like
// two-byte UTF-8): *first is where the first one starts.
bool PlainlyUtf8(const uint8_t* s, size_t n, size_t* first) {
  bool multi = false;
  for (size_t i = 0; i < n;) {
    const uint8_t b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The lead byte's high bits give the number of continuation bytes: E3h >> 4 is 14, so two
    // follow. A stray continuation byte such as 81h matches no pattern and gives -1.
    const int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // C0h and C1h could only start overlong forms, and leads above F4h lie past U+10FFFF. A
    // character that runs beyond n also makes the text not UTF-8.
    if (extra < 0 || b < 0xC2 || b > 0xF4 || i + static_cast<size_t>(extra) >= n) return false;
    for (int k = 1; k <= extra; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    // The scan goes on after the first long character, because one malformed byte later still
    // turns the answer to false.
    if (!multi && extra >= 2) {
      *first = i;
      multi = true;
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return multi;
}

// The length of a Shift-JIS character at s[i] that has a code, 0 when the
// byte starts none.
int SjisCharAt(const uint8_t* s, size_t n, size_t i) {
  const uint8_t b = s[i];
  // ASCII and the half-width katakana A1h to DFh take one byte each.
  if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) return 1;
  if (!IsSjisLead(b) || i + 1 >= n) return 0;
  const uint16_t code = static_cast<uint16_t>((b << 8) | s[i + 1]);
  return SjisToUnicode(code) != 0 ? 2 : 0;
}

// Looks only at the bytes before the end mark. UTF-8 gives one finding with the conversion
// command; otherwise each line with a bad byte gives one finding, up to kMaxEncodingLines, and the
// rest are summed up.
void CheckEncoding(CheckRun& r) {
  const uint8_t* s = r.in.data;
  const size_t n = r.contentEnd;
  size_t first = 0;
  if (PlainlyUtf8(s, n, &first)) {
    Report(r, LineOfOffset(r, first),
           "the file is UTF-8, not Shift-JIS: the menu shows its text garbled and its file names do not match; "
           "convert it with: " + Utf8ConversionCommand(r.in.displayName ? r.in.displayName : "FILE"));
    return;
  }
  int reported = 0, more = 0;
  uint32_t lastLine = 0;
  for (size_t i = 0; i < n;) {
    const int w = SjisCharAt(s, n, i);
    if (w > 0) {
      i += static_cast<size_t>(w);
      continue;
    }
    const uint32_t line = LineOfOffset(r, i);
    // Offsets only rise, so comparing with the last line is enough to report a line once. Lines
    // count from 1, so 0 matches none.
    if (line != lastLine) {
      lastLine = line;
      size_t col = i;
      while (col > 0 && s[col - 1] != kLF) --col;
      if (reported < kMaxEncodingLines) {
        ++reported;
        Report(r, line, Fmt("byte %02Xh at column %zu is no Shift-JIS character: the file is not Shift-JIS (CP932)",
                            s[i], i - col + 1));
      } else {
        ++more;
      }
    }
    // Goes on by a single byte, so the byte after a bad lead is judged on its own.
    ++i;
  }
  // Counts lines, not bytes: 13 bad lines give ten findings and "3 more", placed at the last bad
  // line.
  if (more > 0) Report(r, lastLine, Fmt("%d more lines hold bytes that are no Shift-JIS characters", more));
}

void CheckEnd(CheckRun& r) {
  const Library& lib = r.p.lib;
  const size_t size = r.in.size;
  const uint8_t* s = r.in.data;
  // Without an end mark contentEnd equals the file size.
  const bool hasMark = r.contentEnd < size;
  if (!hasMark) {
    Report(r, LineOfOffset(r, size),
           "no end mark (1Ah) after the last line: the program takes the file as ending with its data, "
           "but every library and page file ends with one");
  } else if (r.contentEnd + 1 < size) {
    Report(r, LineOfOffset(r, r.contentEnd),
           Fmt("%zu bytes after the end mark are never read", size - r.contentEnd - 1));
  }
  // A last line without CR LF is never returned by the reader.
  // (A cut library ends before an item line, so after an LF.)
  size_t end = lib.truncated ? lib.loadedEnd - 1 : r.contentEnd;
  if (end > kImageSize) end = kImageSize;
  // Empty content has no last line and gives no finding here.
  if (end > 0 && s[end - 1] != kLF) {
    size_t start = end;
    while (start > 0 && s[start - 1] != kLF) --start;
    Report(r, LineOfOffset(r, start), "the last line has no line end (CR LF) before the end: the program never reads it");
  }
  if (lib.truncated) {
    const uint32_t cut = lib.loadedEnd - 1;  // where the end mark was put
    int lost = 0;
    // Counts item lines from the cut on: a slash directly after an LF. The item at the cut itself
    // is included, since the byte before it is an LF.
    for (size_t i = cut; i < r.contentEnd; ++i)
      if (s[i] == '/' && i > 0 && s[i - 1] == kLF) ++lost;
    Report(r, LineOfOffset(r, cut),
           Fmt("the file has %zu bytes and the program loads at most %d: the item at this line and every line "
               "after it are cut (%d item lines)", size, kImageSize, lost));
  } else if (r.contentEnd > static_cast<uint32_t>(kImageSize)) {
    Report(r, LineOfOffset(r, kImageSize),
           Fmt("the file has %zu bytes and the program loads at most %d: nothing from here on is read",
               size, kImageSize));
  }
  // Measures the whole file, bytes after the end mark included, unlike the checks above that use
  // contentEnd.
  if (!r.in.pageFile && size >= kRoom && size <= 0xFFFFFFFFu) {
    Report(r, 1, Fmt("the file has %zu bytes: from %u on the menu shows no room left and loads no page file",
                     size, kRoom));
  }
}

// Line 1 is twelve characters ended by LF alone: a record in a file whose
// lines end in LF, which the line-end finding tells about.
bool RecordEndsInLf(const Library& lib) {
  if (lib.dataEnd < 13 || lib.image[12] != kLF) return false;
  for (int i = 0; i < 12; ++i)
    if (lib.image[i] == kCR || lib.image[i] == kLF || lib.image[i] == kEndMark) return false;
  return lib.image[0] != '#' && lib.image[0] != '*' && lib.image[0] != '/';
}

void CheckRecord(CheckRun& r) {
  if (r.in.pageFile) {
    if (r.lines.empty() || r.lines.front().kind != LineKind::Page)
      Report(r, 1, "a page file begins with its page line (\"*NAME\")");
    return;
  }
  const Library& lib = r.p.lib;
  if (!HasResumeRecord(lib) && !RecordEndsInLf(lib)) {
    Report(r, 1, "line 1 is not a resume record (twelve characters, such as 010100000000): "
                 "the menu never writes its place there and opens on page 1");
    return;
  }
  for (int i = 0; i < 12; ++i) {
    const uint8_t b = lib.image[i];
    const bool ok = i < 4 ? (b >= '0' && b <= '9') : ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'F'));
    if (!ok) {
      Report(r, 1, "line 1 is taken for the resume record and overwritten at every exit, but \"" +
                       Utf8Of(lib.image, 12) + "\" does not read as one (page, item, mouse x, mouse y)");
      return;
    }
  }
}

void CheckLineEnds(CheckRun& r) {
  const Library& lib = r.p.lib;
  int lfOnly = 0;
  uint32_t firstLfOnly = 0;
  for (const CheckLine& l : r.lines) {
    const uint8_t* t = lib.image + l.start;
    const bool cut = l.len == kLineBuf && t[kLineBuf - 1] != kLF;
    if (cut) {
      // The line as the file holds it, up to its LF.
      uint32_t e = l.start;
      while (e < lib.dataEnd && lib.image[e] != kLF && lib.image[e] != kEndMark) ++e;
      uint32_t text = e - l.start;
      if (text > 0 && lib.image[e - 1] == kCR) --text;
      const char* run = l.kind == LineKind::Body && text >= 128 ? "; qk does not run a line cut like this" : "";
      if (text >= 129)
        Report(r, l.number, Fmt("the line has %u bytes: the program reads the first 128 and loses the rest from "
                                "column 129 (at most 126 and CR LF are read whole)%s", text, run));
      else
        Report(r, l.number, Fmt("the line has %u bytes: the program reads it without its line end (at most 126 "
                                "and CR LF are read whole)%s", text, run));
      continue;
    }
    if (l.textLen < l.len && t[l.textLen] == kCR && l.textLen + 1 < l.len && t[l.textLen + 1] != kLF) {
      Report(r, l.number, "a CR inside the line ends its text for the program: the rest of the line is never used");
      continue;
    }
    if (l.textLen < l.len && t[l.textLen] == kLF) {
      if (lfOnly++ == 0) firstLfOnly = l.number;
    }
  }
  // One finding for the whole file: an editor that writes LF writes it on
  // every line.
  if (lfOnly > 0)
    Report(r, firstLfOnly,
           Fmt("the line ends in LF without CR (%d lines do): a library's lines end in CR LF%s; qk edit writes the "
               "file back with CR LF",
               lfOnly, !HasResumeRecord(lib) && RecordEndsInLf(lib)
                           ? " (until then the menu keeps no place in the record on line 1 and opens on page 1)"
                           : ""));
}

}  // namespace

// The first two checks read the raw file bytes, the last two also the loaded image and the walked
// lines, so loading and WalkLines must come before. The caller's sort is stable, so findings on
// the same line keep this order of calls.
void CheckFileShape(CheckRun& r) {
  CheckEncoding(r);
  CheckEnd(r);
  CheckRecord(r);
  CheckLineEnds(r);
}

}  // namespace qk

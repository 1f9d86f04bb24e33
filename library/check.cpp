// The library check: loads the file as a start of the program does, walks
// its lines with the program's reader, and runs each group of rules.
#include "library/check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/program.h"
#include "library/check_run.h"
#include "library/loader.h"
#include "library/page_files.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "platform/zero_pages.h"

namespace qk {

namespace {

constexpr uint8_t kCR = 0x0D, kLF = 0x0A;

void Copy(char* out, const char* s) {
  std::snprintf(out, kPathBuf, "%s", s ? s : "");
}

}  // namespace

void SetStartPaths(Program& p, const CheckInput& in) {
  Paths& paths = p.paths;
  Copy(paths.libPath, in.dosPath);
  paths.libPathLen = static_cast<int>(strnlen(paths.libPath, kPathBuf));
  Copy(paths.batchDir, in.batchDir && *in.batchDir ? in.batchDir : "A:\\");
  paths.batchDirLen = static_cast<int>(strnlen(paths.batchDir, kPathBuf));
  // As the start forms them: a batch directory too long for them leaves
  // them empty.
  if (paths.batchDirLen + 7 < kPathBuf) {
    std::memcpy(paths.launcherPath, paths.batchDir, static_cast<size_t>(paths.batchDirLen));
    std::memcpy(paths.launcherPath + paths.batchDirLen, "QK.BAT", 7);
    std::memcpy(paths.runBatchPath, paths.batchDir, static_cast<size_t>(paths.batchDirLen));
    std::memcpy(paths.runBatchPath + paths.batchDirLen, "QK$.BAT", 8);
  }
  const int slash = LastBackslash(paths.libPath, paths.libPathLen);
  Pages& pg = p.pages;
  pg.dirLen = slash >= 1 ? slash + 1 : 0;
  std::memcpy(pg.dir, paths.libPath, static_cast<size_t>(pg.dirLen));
  pg.dir[pg.dirLen] = '\0';
  if (in.drives)
    for (int d = 0; d < 26; ++d) DosSetDriveRoot(p.m.dos, d, in.drives[d] ? in.drives[d] : "");
}

namespace {

// Every line the program's reader returns, with what the index pass and
// the run batch make of it.
void WalkLines(CheckRun& r) {
  Library& lib = r.p.lib;
  lib.cursor = 0;
  uint32_t number = 0;
  int item = -1;
  bool indexed = true;
  LineKind prev = LineKind::Plain;
  while (ReadLine(lib)) {
    CheckLine l{};
    l.number = ++number;
    l.start = lib.lineStart;
    l.len = lib.lineLen;
    while (l.textLen < l.len && lib.lineBuf[l.textLen] != kCR && lib.lineBuf[l.textLen] != kLF) ++l.textLen;
    l.indexed = indexed;
    l.afterBody = prev == LineKind::Body;
    const uint8_t first = l.len > 0 ? lib.lineBuf[0] : 0;
    if (number == 1 && !r.in.pageFile && first != '#' && first != '*' && first != '/') {
      l.kind = LineKind::Record;
    } else if (first == '/') {
      l.kind = LineKind::Item;
      item = r.itemLines++;
      // The index pass reads nothing after the 248th item line.
      if (r.itemLines == kItems) indexed = false;
    } else if (first == '*') {
      l.kind = LineKind::Page;
      item = -1;  // a page line ends the body above it
    } else if (item >= 0) {
      l.kind = first == '#' ? LineKind::Setting : LineKind::Body;
    } else {
      l.kind = first == '#' ? LineKind::Setting : LineKind::Plain;
    }
    l.item = item;
    // A setting line in a body belongs to the body too.
    prev = (item >= 0 && l.kind != LineKind::Item) ? LineKind::Body : l.kind;
    r.lines.push_back(l);
  }
  lib.cursor = 0;
}

}  // namespace

void Report(CheckRun& r, uint32_t line, const std::string& text) { r.out.push_back({line, text}); }

std::string Fmt(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

std::string Utf8Of(const uint8_t* s, size_t n) {
  std::string out(n * 3 + 4, '\0');
  out.resize(SjisToUtf8(s, n, out.data(), out.size()));
  return out;
}

uint32_t LineOfOffset(const CheckRun& r, size_t offset) {
  if (offset > r.in.size) offset = r.in.size;
  return 1 + static_cast<uint32_t>(std::count(r.in.data, r.in.data + offset, kLF));
}

uint32_t LineAt(const CheckRun& r, uint32_t pos) {
  auto it = std::lower_bound(r.lines.begin(), r.lines.end(), pos,
                             [](const CheckLine& l, uint32_t at) { return l.start < at; });
  return it != r.lines.end() && it->start == pos ? it->number : 0;
}

std::vector<CheckFinding> CheckLibrary(const CheckInput& in) {
  // The program object on fresh zero pages, as a start has it: the check
  // touches only the parts it uses of it (the graphics pages never).
  struct Free {
    void operator()(Program* q) const {
      q->~Program();
      FreeZeroPages(q, sizeof(Program));
    }
  };
  void* mem = MapZeroPages(sizeof(Program));
  if (mem == nullptr) throw std::bad_alloc();
  std::unique_ptr<Program, Free> p(new (mem) Program);
  p->texts = in.texts;
  SetStartPaths(*p, in);
  LoadLibraryBytes(*p, in.data, in.size);
  IndexLibrary(*p);
  CheckRun r{in, *p, {}, 0, 0, {}};
  const void* mark = in.size ? std::memchr(in.data, kEndMark, in.size) : nullptr;
  r.contentEnd = mark ? static_cast<uint32_t>(static_cast<const uint8_t*>(mark) - in.data)
                      : static_cast<uint32_t>(in.size);
  WalkLines(r);
  CheckFileShape(r);
  CheckSettings(r);
  CheckItems(r);
  CheckBodies(r);
  CheckSections(r);
  std::stable_sort(r.out.begin(), r.out.end(),
                   [](const CheckFinding& a, const CheckFinding& b) { return a.line < b.line; });
  return std::move(r.out);
}

std::string Utf8ConversionCommand(const char* path) {
  // Quoted for sh: every ' closes, escapes and reopens.
  std::string q = "'";
  for (const char* c = path; *c; ++c) q += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
  q += "'";
  std::string tmp = q.substr(0, q.size() - 1) + ".sjis'";
  return "tr -d '\\032' < " + q + " | sed 's/\\r*$/\\r/' | iconv -f UTF-8 -t CP932 > " + tmp +
         " && printf '\\032' >> " + tmp + " && mv " + tmp + " " + q;
}

}  // namespace qk

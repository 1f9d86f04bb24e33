// A program with a small library built in memory, and readers of the text
// plane and the graphics plane, for the menu screen's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/pass.h"
#include "platform/sjis.h"
#include "tests/support/screen_text.h"

namespace qk::test {

template <size_t N>
std::string S(const SjisText<N>& t) {
  return std::string(reinterpret_cast<const char*>(t.data()), t.size());
}

// The library's own defaults, as a library without setting lines leaves them.
inline void DefaultSettings(Settings& s) {
  const uint8_t attrs[kElements] = {0xA5, 0xE5, 0xC1, 0xC1, 0xA1, 0xE1, 0xCD, 0xE9, 0xE1, 0xA1, 0xA5, 0xC5};
  std::memcpy(s.attr, attrs, sizeof attrs);
  const PaletteEntry pal[16] = {{0, 0, 0},    {7, 0, 7},    {12, 0, 12},  {6, 0, 6},   {11, 0, 11}, {8, 8, 8},
                                {11, 11, 11}, {0, 0, 6},    {11, 11, 11}, {0, 15, 0},  {10, 10, 10},
                                {14, 14, 14}, {7, 0, 7},    {12, 0, 12},  {8, 0, 8},   {13, 0, 13}};
  std::memcpy(s.palette, pal, sizeof pal);
  s.colourMode = 1;
  s.clockRow = 99;
  s.titleColumn = 10;
  s.titleWidth = 69;
  s.mouseUse = 1;
  s.dateCol = 57;
  s.dateRow = 1;
  s.timeCol = 71;
  s.timeRow = 1;
}

struct ScreenTest : ::testing::Test {
  std::unique_ptr<Program> owner = std::make_unique<Program>();
  Program& p = *owner;

  void SetUp() override {
    ProgramReset(p);
    DefaultSettings(p.settings);
    SetPath("A:\\MENU.LB");
    for (int k = 0; k < kSections; ++k) std::memset(p.pages.section[k].name, ' ', 7);
    SetClock(2026, 12, 20, 2, 19, 58);  // a Sunday
    p.sel.currentRow = 2;
  }

  void SetPath(const char* path) {
    std::snprintf(p.paths.libPath, sizeof p.paths.libPath, "%s", path);
    p.paths.libPathLen = static_cast<int>(std::strlen(p.paths.libPath));
  }

  void SetClock(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    p.m.timer.startEpoch = static_cast<int64_t>(timegm(&tm));
    p.m.timer.nowMs = 0;
  }

  // The library image from Shift-JIS lines (each given without its CR LF),
  // after a resume record; item lines are entered in the item table.
  void SetLibrary(const std::vector<std::string>& lines) {
    std::string image = "0101000000A0\r\n";
    int item = 0, lineNo = 1;
    for (const std::string& l : lines) {
      ++lineNo;
      if (!l.empty() && l[0] == '/' && item < kItems) {
        p.lib.items[item].pos = static_cast<uint16_t>(image.size());
        p.lib.items[item].line = static_cast<uint16_t>(lineNo);
        ++item;
      }
      image += l + "\r\n";
    }
    image += '\x1A';
    SetImage(image);
  }

  void SetImage(const std::string& image) {
    std::memcpy(p.lib.image, image.data(), image.size());
    p.lib.dataEnd = static_cast<uint32_t>(image.size());
    p.lib.loadedEnd = p.lib.dataEnd;
    p.lib.fileSize = p.lib.dataEnd;
  }

  // The characters of n cells as Shift-JIS bytes: a two-byte character once
  // for its two cells, code 0 as a NUL byte.
  std::string Text(int row, int col = 0, int n = kCols) const { return CellsText(p.m.text, row, col, n); }

  std::string Attrs(int row) const {
    return std::string(reinterpret_cast<const char*>(&p.m.text.attr[CellIndex(0, row)]), kCols);
  }

  uint8_t Px(int x, int y, int page = 0) const { return PixelAt(p.m.gfx, page, x, y); }

  // True when every pixel of the rectangle has colour c.
  bool AllPx(int x1, int y1, int x2, int y2, uint8_t c, int page = 0) const {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (Px(x, y, page) != c) return false;
    return true;
  }
};

// An attribute row painted span by span.
struct AttrRow {
  std::string a;
  explicit AttrRow(uint8_t base) : a(kCols, static_cast<char>(base)) {}
  AttrRow& Paint(int from, int to, uint8_t v) {
    for (int c = from; c <= to; ++c) a[c] = static_cast<char>(v);
    return *this;
  }
};

}  // namespace qk::test

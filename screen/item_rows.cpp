// The labels and titles of the item rows of a page.
#include "core/console_out.h"
#include "core/layout.h"
#include "core/program.h"
#include "screen/menu_text.h"

namespace qk {

namespace {

constexpr int kLabelCol = 1, kShownLabel = 3, kSkippedAfterLabel = 4;

// Reads one item line of the image; the line ends at CR, LF or the end mark,
// and the data ends where the loaded bytes end.
struct LineCursor {
  const uint8_t* image;
  uint32_t at, end;
  bool AtEnd() const {
    if (at >= end) return true;
    uint8_t b = image[at];
    return b == '\r' || b == '\n' || b == kEndMark;
  }
  uint8_t Peek() const { return image[at]; }
  bool PeekPair(uint8_t a, uint8_t b) const { return at + 1 < end && image[at] == a && image[at + 1] == b; }
};

void ClearRow(TextPlane& t, int r, int fromCol) {
  for (int c = fromCol; c < kCols; ++c) PutCell(t, c, r, 0);
}

// The title's first column and the most cells it may take, kept inside the
// row whatever the title column setting holds.
void TitleField(const Settings& s, int* col, int* cells) {
  int v = s.titleColumn > 79 ? 79 : s.titleColumn;
  *col = v + 1;
  int width = s.titleWidth;
  if (width > kCols - *col) width = kCols - *col;
  if (width < 0) width = 0;
  *cells = width;
}

void DrawItem(Program& p, int r, uint32_t linePos) {
  TextPlane& t = p.m.text;
  const ItemRowParts parts = SplitItemRow(p.lib, linePos);
  for (int k = 0; k < parts.labelLen; ++k) PutCell(t, kLabelCol + k, r, p.lib.image[parts.label + k]);
  LineCursor in{p.lib.image, parts.title, DataEnd(p.lib)};
  int col, cells;
  TitleField(p.settings, &col, &cells);
  uint8_t title[kCols];
  int used = 0;
  while (!in.AtEnd()) {
    uint8_t b = in.Peek();
    if (IsTextLead(b)) {
      // A pair whose second byte is gone ends the title before it.
      if (in.at + 1 >= in.end || used + 2 > cells) break;
      uint8_t b2 = p.lib.image[in.at + 1];
      if (b2 == '\r' || b2 == '\n') break;
      title[used++] = b;
      title[used++] = b2;
      in.at += 2;
    } else {
      if (used + 1 > cells) break;
      title[used++] = b == '\t' ? static_cast<uint8_t>(' ') : b;
      ++in.at;
    }
  }
  PutText(t, col, r, title, used, used);
}

}  // namespace

ItemRowParts SplitItemRow(const Library& lib, uint32_t linePos) {
  LineCursor in{lib.image, linePos, DataEnd(lib)};
  ItemRowParts parts{linePos, 0, linePos, linePos};
  auto finish = [&] {
    parts.title = in.at;
    while (!in.AtEnd()) ++in.at;
    parts.lineEnd = in.at;
    return parts;
  };
  if (in.AtEnd()) return finish();
  ++in.at;  // the "/"
  while (!in.AtEnd() && in.Peek() == ' ') ++in.at;
  parts.label = in.at;
  for (int k = 0; k < kShownLabel; ++k) {
    if (in.AtEnd()) return finish();
    ++parts.labelLen;
    ++in.at;
  }
  for (int k = 0; k < kSkippedAfterLabel; ++k) {
    if (in.AtEnd()) return finish();
    ++in.at;
  }
  while (!in.AtEnd()) {
    if (in.Peek() == ' ' || in.Peek() == '\t') ++in.at;
    else if (in.PeekPair(0x81, 0x40)) in.at += 2;
    else break;
  }
  return finish();
}

void DrawItemRows(Program& p) {
  TextPlane& t = p.m.text;
  int page = p.sel.currentPage < 0 ? 0 : p.sel.currentPage > 9 ? 9 : p.sel.currentPage;
  bool more = true;
  for (int r = kFirstItemRow; r <= kLastItemRow; ++r) {
    ClearRow(t, r, 0);
    int i = page * 20 + r - kFirstItemRow;
    if (more && !ItemExists(p.lib, i)) more = false;
    if (more) DrawItem(p, r, p.lib.items[i].pos);
    ConsoleText(p, kWhiteText);
  }
}

void ClearTitleArea(Program& p) {
  for (int r = kFirstItemRow; r <= kLastItemRow; ++r)
    for (int c = kTitleAreaCol; c < kCols; ++c) PutCell(p.m.text, c, r, 0);
}

}  // namespace qk

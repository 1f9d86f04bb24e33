// The date, the time and the room left in the library buffer.
#include "core/console_out.h"
#include "core/program.h"
#include "platform/sjis.h"
#include "screen/menu_text.h"

namespace qk {

namespace {

constexpr int kDateAttr = 2, kTimeAttr = 3;
// The same attribute slots menu_text.cpp uses for the title row and the path, so changing either
// setting recolours the capacity line too.
constexpr int kCaptionAttr = 0, kFigureAttr = 1;
constexpr int kDateBytes = 14, kTimeBytes = 8;
constexpr int kCapacityRow = 1, kCaptionCol = 29, kFigureCol = 37, kFigureCells = 5;
// The buffer's size less the room a page load needs beside the library.
constexpr uint32_t kRoom = 56594;


// Keeps the last two digits, so 2026 gives "26"; a negative remainder is lifted by 100, so -1
// gives "99" and both bytes are digits for any input.
void TwoDigitsAt(uint8_t* out, int v) {
  v %= 100;
  if (v < 0) v += 100;
  out[0] = static_cast<uint8_t>('0' + v / 10);
  out[1] = static_cast<uint8_t>('0' + v % 10);
}

// A field of `cells` cells at (col, row) stays inside its row.
bool FitsRow(int col, int row, int cells) { return row >= 0 && row < kRows && col >= 0 && col + cells <= kCols; }

}  // namespace

// Eight bytes of digits and hyphens, then three two-byte characters, make up the 14 bytes of
// kDateBytes.
void DrawDate(Program& p) {
  DosDateTime now = DosGetDateTime(p.m);
  uint8_t text[kDateBytes];
  TwoDigitsAt(text, now.year);
  text[2] = '-';
  TwoDigitsAt(text + 3, now.month);
  text[5] = '-';
  TwoDigitsAt(text + 6, now.day);
  const Catalogue& c = Txt(p);
  text[8] = c.dateOpen.bytes[0];
  text[9] = c.dateOpen.bytes[1];
  // Wrapped into 0..6 even for a negative value, because it indexes a table of two-byte names.
  int wd = ((now.weekday % 7) + 7) % 7;
  text[10] = c.weekdays.bytes[2 * wd];
  text[11] = c.weekdays.bytes[2 * wd + 1];
  text[12] = c.dateClose.bytes[0];
  text[13] = c.dateClose.bytes[1];
  int col = p.settings.dateCol, row = p.settings.dateRow;
  // The position comes from the settings; a field that would leave its row is dropped whole, since
  // cutting it could split a two-byte character.
  if (!FitsRow(col, row, kDateBytes)) return;
  FillAttr(p.m.text, col, row, p.settings.attr[kDateAttr], kDateBytes);
  PutText(p.m.text, col, row, text, kDateBytes, kDateBytes);
}

void DrawTime(Program& p) {
  DosDateTime now = DosGetDateTime(p.m);
  uint8_t text[kTimeBytes];
  TwoDigitsAt(text, now.hour);
  text[2] = ':';
  TwoDigitsAt(text + 3, now.minute);
  text[5] = ':';
  TwoDigitsAt(text + 6, now.second);
  int col = p.settings.timeCol, row = p.settings.timeRow;
  if (!FitsRow(col, row, kTimeBytes)) return;
  FillAttr(p.m.text, col, row, p.settings.attr[kTimeAttr], kTimeBytes);
  PutText(p.m.text, col, row, text, kTimeBytes, kTimeBytes);
}

void DrawCapacity(Program& p) {
  uint8_t* figure = p.screen.capacityText;
  // Tested before the subtraction below, which is unsigned and would wrap; a size equal to kRoom
  // counts as exhausted too.
  if (p.lib.fileSize >= kRoom) {
    p.screen.capacityExhausted = true;
    // The figure keeps what it showed; a screen that never showed one
    // shows 0.
    if (figure[kFigureCells - 1] == 0) {
      for (int i = 0; i < kFigureCells - 1; ++i) figure[i] = ' ';
      figure[kFigureCells - 1] = '0';
    }
  } else {
    uint32_t n = kRoom - p.lib.fileSize;
    // Fills from the right and blanks leading zeros: a size of 56000 leaves 594, shown as two
    // blanks and "594". The largest value, 56594, just fills the five cells.
    for (int i = kFigureCells - 1; i >= 0; --i) {
      figure[i] = (n != 0 || i == kFigureCells - 1) ? static_cast<uint8_t>('0' + n % 10) : ' ';
      n /= 10;
    }
  }
  TextPlane& t = p.m.text;
  FillAttr(t, kCaptionCol, kCapacityRow, p.settings.attr[kCaptionAttr], kCapacityBytes);
  PutText(t, kCaptionCol, kCapacityRow, Txt(p).capacity.data(), kCapacityBytes, kCapacityBytes);
  FillAttr(t, kFigureCol, kCapacityRow, p.settings.attr[kFigureAttr], kFigureCells);
  PutText(t, kFigureCol, kCapacityRow, figure, kFigureCells, kFigureCells);
}

}  // namespace qk

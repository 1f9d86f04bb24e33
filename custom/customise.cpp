// The customisation screen: the element setting lines edited in place in
// the image, each change shown at once on the menu's frame and panels.
#include "custom/customise.h"

#include "core/console_out.h"
#include "core/keycodes.h"
#include "core/program.h"
#include "core/upper_case.h"
#include "library/setting_lines.h"
#include "screen/menu_text.h"
#include "screen/panels.h"

namespace qk {

namespace {

struct Cap {
  int x1, y1, x2, y2;
};
// Corners, in dots, of the boxes round the keys in the help lines. A text cell is 8 by 16 dots, so
// the first box frames the five cells from column 10 of row 4, which cover dots 80..119 by 64..79.
// A key moved in the help texts needs its box moved here and its span in HelpSpans.
constexpr Cap kKeyCaps[] = {{82, 65, 118, 79},   {82, 81, 126, 95},   {82, 97, 158, 111},
                            {306, 81, 326, 95},  {330, 81, 350, 95},  {354, 81, 374, 95},
                            {378, 81, 398, 95},  {306, 97, 326, 111}, {330, 97, 350, 111},
                            {354, 97, 374, 111}};

// A field the screen can stand on: its element has a line, and the line
// holds that field. Elements without a line are passed over, so nothing is
// ever written outside a line that exists.
bool FieldExists(const Program& p, int element, int field) {
  const SettingPosition& s = p.settings.pos[element];
  if (!s.present) return false;
  if (field == 0) return true;
  // Both limits count: what the element may have and what its line was found to hold. Element 6
  // has one colour field, so field 2 is refused there even on a longer line.
  return field <= ColourFieldCount(element) && field <= s.colourFields;
}

// Setting lines stand on screen from column 10 and offsets count from the '#', so offset 6 gives
// column 16. The field must exist, since 1 and 2 index colourOffset directly.
int FieldColumn(const Program& p, int element, int field) {
  const SettingPosition& s = p.settings.pos[element];
  return 10 + (field == 0 ? s.attrOffset : s.colourOffset[field - 1]);
}

template <size_t N>
void PutTextAt(Program& p, int col, int row, const SjisText<N>& t) {
  PutText(p.m.text, col, row, t.bytes, static_cast<int>(t.len), static_cast<int>(t.len));
}

void Headings(Program& p) {
  // The headings over all the lines take their columns from element 0 alone; without its line none
  // are drawn.
  const SettingPosition& s = p.settings.pos[0];
  if (!s.present) return;
  const int attrCol = 10 + s.attrOffset;
  static constexpr uint8_t kFlagAttrs[4] = {0x41, 0x49, 0x45, 0x43};
  for (int i = 0; i < 4; ++i) {
    PutCell(p.m.text, attrCol + i, 9, static_cast<uint8_t>("7URB"[i]));
    PutAttr(p.m.text, attrCol + i, 9, kFlagAttrs[i]);
  }
  FillAttr(p.m.text, attrCol, 8, 0x41, static_cast<int>(Txt(p).customAttr.len));
  PutTextAt(p, attrCol, 8, Txt(p).customAttr);
  static constexpr uint8_t kColourAttrs[3] = {0x85, 0x45, 0x25};
  for (int f = 0; f < 2 && f < s.colourFields; ++f) {
    const int col = 10 + s.colourOffset[f];
    for (int i = 0; i < 3; ++i) {
      PutCell(p.m.text, col + i, 9, static_cast<uint8_t>("GRB"[i]));
      PutAttr(p.m.text, col + i, 9, kColourAttrs[i]);
    }
    if (f == 0) {
      FillAttr(p.m.text, col, 8, 0x41, static_cast<int>(Txt(p).customFill.len));
      PutTextAt(p, col, 8, Txt(p).customFill);
    } else {
      FillAttr(p.m.text, col, 8, 0x41, static_cast<int>(Txt(p).customFrame.len));
      PutTextAt(p, col, 8, Txt(p).customFrame);
    }
  }
}

void HelpSpans(Program& p) {
  const uint8_t e8 = p.settings.attr[8], e9 = p.settings.attr[9];
  FillAttr(p.m.text, 10, 3, e9, 70);
  FillAttr(p.m.text, 10, 4, e8, 5);
  FillAttr(p.m.text, 15, 4, e9, 65);
  FillAttr(p.m.text, 10, 5, e8, 6);
  FillAttr(p.m.text, 16, 5, e9, 22);
  FillAttr(p.m.text, 38, 5, e8, 12);
  FillAttr(p.m.text, 10, 6, e8, 10);
  FillAttr(p.m.text, 20, 6, e9, 18);
  FillAttr(p.m.text, 38, 6, e8, 9);
}

// The first field at or after the screen's place that exists, so the
// cursor never rests on a missing line.
void SettleOnExistingField(Program& p) {
  Customisation& c = p.custom;
  if (FieldExists(p, c.customElement, c.customField)) return;
  // The search begins with the present element, so a missing colour field falls back to the
  // attribute field of the same line before other lines are tried. If no element has a line, the
  // place stays and PlaceCursor uses column 10.
  for (int k = 0; k < kElements; ++k) {
    int e = (c.customElement + k) % kElements;
    if (FieldExists(p, e, 0)) {
      c.customElement = e;
      c.customField = 0;
      return;
    }
  }
}

// The attribute field steps through all twelve elements. A colour field visits just those with
// such a field in kColourEntries: from element 5, field 1 goes to 6, but field 2 goes to 8 because
// 6 has one colour.
int NextElementOf(int e, int field) {
  if (field == 0) return e == 11 ? 0 : e + 1;
  switch (e) {
    case 0: return 1;
    case 1: return 4;
    case 4: return 5;
    case 5: return field == 1 ? 6 : 8;
    case 6: return 8;
    case 8: return 9;
    case 9: return 10;
    case 10: return 0;
    default: return e;
  }
}

// The mirror of NextElementOf; a change to one table needs the matching change in the other.
int PreviousElementOf(int e, int field) {
  if (field == 0) return e == 0 ? 11 : e - 1;
  switch (e) {
    case 0: return 10;
    case 1: return 0;
    case 4: return 1;
    case 5: return 4;
    case 6: return 5;
    case 8: return field == 1 ? 6 : 5;
    case 9: return 8;
    case 10: return 9;
    default: return e;
  }
}

// Keeps the field and steps until a line holds it, so with element 1 missing, field 1 goes from 0
// past 1 to 4. Twelve steps at most end the search when nothing else fits.
void MoveElement(Program& p, int (*step)(int, int)) {
  Customisation& c = p.custom;
  int e = c.customElement;
  for (int k = 0; k < kElements; ++k) {
    e = step(e, c.customField);
    if (FieldExists(p, e, c.customField)) {
      c.customElement = e;
      return;
    }
  }
}

// Steps one hexadecimal digit round 0..15 and writes it in upper case: 'f' up gives '0'. Adding 16
// keeps the remainder from going negative, so '0' down gives (0 - 1 + 16) % 16 = 15, 'F'.
uint8_t StepColourLevel(uint8_t b, int direction) {
  bool lead = false;
  uint8_t u = UpperCaseByte(b, lead);
  int v = u <= 0x40 ? u - 0x30 : u - 0x37;
  if (v < 0 || v > 15) return b;
  v = (v + direction + 16) % 16;
  return static_cast<uint8_t>(v < 10 ? '0' + v : 'A' + v - 10);
}

uint8_t ToggleFlag(uint8_t b, uint8_t letter) { return b == letter ? '_' : letter; }

}  // namespace

void DrawCustomisation(Program& p) {
  const bool mouse = p.ptr.mouseInUse != 0;
  BeginDrawing(p.m, mouse);
  Headings(p);
  FillAttr(p.m.text, 29, 2, p.settings.attr[5], static_cast<int>(Txt(p).customTitle.len));
  PutTextAt(p, 29, 2, Txt(p).customTitle);
  HelpSpans(p);
  WaitRetrace(p.m);
  for (const Cap& k : kKeyCaps) RaisedBox(p, k.x1, k.y1, k.x2, k.y2, 10, 11);
  ShowSettingLines(p);
  p.sel.markWithBar = true;
  HighlightRow(p, true);
  EndDrawing(p.m, mouse);
}

void PlaceCursor(Program& p) {
  const Customisation& c = p.custom;
  if (!FieldExists(p, c.customElement, c.customField)) return SetCursor(p.m, 10, 10 + c.customElement);
  SetCursor(p.m, FieldColumn(p, c.customElement, c.customField), 10 + c.customElement);
}

void OpenCustomisation(Program& p) {
  p.disp.customising = true;
  ClearTitleArea(p);
  RedrawMenuText(p);
  DrawCustomisation(p);
  PutTextAt(p, 10, 3, Txt(p).customHelp3);
  PutTextAt(p, 10, 4, Txt(p).customHelp4);
  PutTextAt(p, 10, 5, Txt(p).customHelp5);
  PutTextAt(p, 10, 6, Txt(p).customHelp6);
  ConsoleText(p, kCursorOn);
  SettleOnExistingField(p);
  PlaceCursor(p);
}

void NextElement(Program& p) { MoveElement(p, NextElementOf); }

void PreviousElement(Program& p) { MoveElement(p, PreviousElementOf); }

void NextField(Program& p) {
  Customisation& c = p.custom;
  if (c.customField < 2 && FieldExists(p, c.customElement, c.customField + 1)) ++c.customField;
}

void PreviousField(Program& p) {
  if (p.custom.customField > 0) --p.custom.customField;
}

void ChangeField(Program& p, int place, int direction) {
  Customisation& c = p.custom;
  if (!FieldExists(p, c.customElement, c.customField)) return;
  const SettingPosition& s = p.settings.pos[c.customElement];
  const int offset = c.customField == 0 ? s.attrOffset : s.colourOffset[c.customField - 1];
  const uint32_t at = s.linePos + static_cast<uint32_t>(offset + place);
  // The place must lie inside the data and inside this line; otherwise a short line would have its
  // CR LF or the next line changed.
  if (at >= p.lib.dataEnd || offset + place >= s.length) return;
  uint8_t& b = p.lib.image[at];
  if (c.customField == 0) {
    // Place 0 is a digit that wraps between '0' and '7'. The other places are flags that toggle
    // whichever direction is given.
    if (place == 0) b = direction > 0 ? (b == '7' ? '0' : static_cast<uint8_t>(b + 1))
                                      : (b == '0' ? '7' : static_cast<uint8_t>(b - 1));
    else b = ToggleFlag(b, static_cast<uint8_t>("_URB"[place]));
  } else {
    b = StepColourLevel(b, direction);
  }
  // The change is so far only in the image. The settings must be read from it again before the
  // redraw, which takes its attributes from them.
  RereadElementLine(p, static_cast<uint16_t>(s.linePos + 1));
  RedrawMenuText(p);
  DrawCustomisation(p);
  ConsoleText(p, kCursorOn);
  PlaceCursor(p);
  if (c.customField == 0) {
    WaitRetrace(p.m);
  } else {
    LoadPalette(p);
    DrawMainPanel(p);
  }
}

// Neither way out touches the image: edits already made stay in p.lib.image after ESC as well as
// RETURN.
bool RunCustomisation(Program& p) {
  OpenCustomisation(p);
  for (;;) {
    while (!KbKeyWaiting(p.m)) {
    }
    const KeyCode k = KbReadKey(p.m);
    if (k == key::kReturn) return true;
    if (k == key::kEsc) return false;
    const int field = p.custom.customField;
    static constexpr uint8_t kKeys[] = {key::kDown, key::kUp, key::kLeft, key::kRight, key::kKp1, key::kKp2,
                                        key::kKp3, key::kKpEqual, key::kKp0, key::kKpComma, key::kKpPeriod};
    bool known = false;
    for (uint8_t c : kKeys) known = known || c == k;
    // Other keys end here, which is why the switch can leave keypad period to its default case.
    if (!known) continue;
    DosFlushKeys(p.m);
    switch (k) {
      case key::kDown: NextElement(p); break;
      case key::kUp: PreviousElement(p); break;
      case key::kLeft: PreviousField(p); break;
      case key::kRight: NextField(p); break;
      case key::kKp1: ChangeField(p, 0, +1); break;
      case key::kKp2: ChangeField(p, 1, +1); break;
      case key::kKp3: ChangeField(p, 2, +1); break;
      // Only the attribute field has a fourth place; in a colour field this key would reach the
      // byte after its three digits.
      case key::kKpEqual: if (field == 0) ChangeField(p, 3, +1); break;
      case key::kKp0: ChangeField(p, 0, -1); break;
      case key::kKpComma: ChangeField(p, 1, -1); break;
      default: ChangeField(p, 2, -1); break;    // keypad .
    }
    if (known) PlaceCursor(p);
  }
}

}  // namespace qk

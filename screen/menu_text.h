// The menu screen's text layer.
#pragma once
#include <cstdint>

namespace qk {

struct Program;
struct Library;

// Where the menu takes an item line's parts from (image positions): the
// label it shows (at most three bytes from `label`), and the title, which
// starts after the seven-byte label field and the blanks that follow it
// (at the line's end when the line is shorter). `lineEnd` is the line's CR,
// LF, end mark or the end of the data.
struct ItemRowParts {
  uint32_t label;
  int labelLen;
  uint32_t title;
  uint32_t lineEnd;
};
ItemRowParts SplitItemRow(const Library& lib, uint32_t linePos);

void RedrawMenuText(Program& p);
void DrawFrameText(Program& p);
void DrawItemRows(Program& p);
void ClearTitleArea(Program& p);
void ShowPageNumber(Program& p);
void ShowSettingLines(Program& p);
void DrawTitleRow(Program& p);
void DrawHelpRows(Program& p);
void DrawDate(Program& p);
void DrawTime(Program& p);
void DrawCapacity(Program& p);
void DrawPageNames(Program& p);
// The SHIFT variant of row 23 and back.
void ShowShiftHelp(Program& p);
void ShowNormalHelp(Program& p);

}  // namespace qk

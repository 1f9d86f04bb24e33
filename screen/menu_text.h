// The menu screen's text layer.
#pragma once

namespace qk {

struct Program;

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

// Placeholder definitions; each is replaced by the real one.
#include "screen/menu_text.h"
#include "app/program.h"

namespace qk {

void RedrawMenuText(Program&) {}
void DrawFrameText(Program&) {}
void DrawItemRows(Program&) {}
void ClearTitleArea(Program&) {}
void ShowPageNumber(Program&) {}
void ShowSettingLines(Program&) {}
void DrawTitleRow(Program&) {}
void DrawHelpRows(Program&) {}
void DrawDate(Program&) {}
void DrawTime(Program&) {}
void DrawCapacity(Program&) {}
void DrawPageNames(Program&) {}
void ShowShiftHelp(Program&) {}
void ShowNormalHelp(Program&) {}

}  // namespace qk

// Placeholder definitions; each is replaced by the real one.
#include "screen/panels.h"
#include "app/program.h"

namespace qk {

void InitGraphics(Program&) {}
void PrepareGraphics(Program&) {}
void LoadPalette(Program&) {}
void DrawMainPanel(Program&) {}
void DrawPlainPanel(Program&) {}
void DrawLabelButtons(Program&) {}
void DrawTitleBands(Program&) {}
void DrawPageButtons(Program&) {}
void ShowPageTabs(Program&) {}
void RestoreRow(Program&, bool) {}
void HighlightRow(Program&, bool) {}
void RestoreTitleBand(Program&) {}
void HighlightTitleBand(Program&) {}
void RestoreFirstBand(Program&) {}
void HighlightFirstBand(Program&) {}
void RestoreCustomBands(Program&) {}
void RaisedBox(Program&, int, int, int, int, int, int) {}
void SunkenField(Program&, int, int, int, int) {}
void ClearBothPages(Program&) {}

}  // namespace qk

// The graphic panels under the menu text.
#pragma once

namespace qk {

struct Program;

// The raised key boxes of the bottom bar, by x (pixels, both included):
// under the key names of help row 22, then of help row 23. Every language's
// key names lie inside them.
struct KeyBox {
  int x1, x2;
};
inline constexpr KeyBox kRow22Keys[] = {{10, 46}, {90, 142}, {186, 310}, {386, 430}, {474, 518}, {562, 606}};
inline constexpr KeyBox kRow23Keys[] = {{74, 94},   {122, 142}, {178, 198}, {234, 254},
                                        {298, 350}, {394, 454}, {498, 526}, {570, 606}};

void InitGraphics(Program& p);
void PrepareGraphics(Program& p);
void LoadPalette(Program& p);
void DrawMainPanel(Program& p);
void DrawPlainPanel(Program& p);
void DrawLabelButtons(Program& p);
void DrawTitleBands(Program& p);
void DrawPageButtons(Program& p);
void ShowPageTabs(Program& p);
void RestoreRow(Program& p, bool wholeRow);
void HighlightRow(Program& p, bool wholeRow);
void RestoreTitleBand(Program& p);
void HighlightTitleBand(Program& p);
void RestoreFirstBand(Program& p);
void HighlightFirstBand(Program& p);
void RestoreCustomBands(Program& p);
// The raised box of both styles, with the colour-mode rule.
void RaisedBox(Program& p, int x1, int y1, int x2, int y2, int fill, int highlight);
void SunkenField(Program& p, int x1, int y1, int x2, int y2);
// Clears both graphics pages, page 1 first.
void ClearBothPages(Program& p);

}  // namespace qk

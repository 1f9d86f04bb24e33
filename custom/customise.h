// The customisation screen.
#pragma once

namespace qk {

struct Program;

void OpenCustomisation(Program& p);
void DrawCustomisation(Program& p);
void PlaceCursor(Program& p);
void NextElement(Program& p);
void PreviousElement(Program& p);
void NextField(Program& p);
void PreviousField(Program& p);
void ChangeField(Program& p, int place, int direction);
// The screen's own key loop; returns after ESC (RETURN never returns).
void RunCustomisation(Program& p);

}  // namespace qk

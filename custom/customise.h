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
// The screen's own key loop: true when RETURN saves the changes (the caller
// rewrites the library), false after ESC (the caller goes back to the menu).
bool RunCustomisation(Program& p);

}  // namespace qk

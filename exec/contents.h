// The listing of an item, the contents view's prompt and the export.
#pragma once

namespace qk {

struct Program;

// Lists item `index`; returns n, the row of the last line written minus 1.
int ListItem(Program& p, int index, bool pauseless);
void ShowViewPrompt(Program& p, int index);
bool ExportItem(Program& p, int index);
void WaitKeyOrButton(Program& p);

}  // namespace qk

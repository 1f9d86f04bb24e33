// The run batch in plain and editor form, with and without the page-file
// line, and the export, for the items of any library: every file lands in
// the temporary drive A or the current directory.
#include "exec/contents.h"
#include "exec/run_batch.h"
#include "tests/fuzz/fuzz_support.h"

QK_FUZZ_ENTRY(Exec) {
  using namespace qk;
  Program& p = fuzz::Loaded(data, size, true);
  try {
    DerivePageDirectory(p);
    int chosen[] = {p.sel.selectedIndex, 0, 1, 19, 200, 247};
    for (int index : chosen) {
      for (int mode = 0; mode < 3; ++mode) {
        p.disp.editorMode = mode > 0;
        p.disp.pageFileMode = mode == 2;
        if (p.disp.pageFileMode) PageFileName(p, 1 + (index % 12));
        p.exec.highestParameter = 0;
        ItemName(p, index);
        fuzz::Require(std::strlen(p.exec.itemName) <= 12, "item name of 12 bytes");
        FindItemLine(p, p.exec.itemName);
        WriteRunBatch(p, RecordPointer{});
        fuzz::Require(p.exec.highestParameter == 0 || (p.exec.highestParameter >= '1' && p.exec.highestParameter <= '9'),
                      "highest parameter a digit");
      }
      ExportItem(p, index);
    }
  } catch (const PassEnd&) {
    // A failed rename ends the pass through the error exit: an end, not a fault.
  }
  return 0;
}

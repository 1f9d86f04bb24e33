#include "app/pass.h"

#include <new>

#include "app/lifecycle.h"
#include "library/setting_lines.h"
#include "platform/zero_pages.h"

namespace qk {

Program* ProgramCreate() {
  // Fresh zero pages, and a default-initialisation that writes only the
  // members with initialisers: a start touches just the pages it uses.
  void* mem = MapZeroPages(sizeof(Program));
  return mem != nullptr ? new (mem) Program : nullptr;
}

void ProgramDestroy(Program* p) {
  if (p == nullptr) return;
  p->~Program();
  FreeZeroPages(p, sizeof(Program));
}

void ProgramReset(Program& p) {
  // The machine keeps its host and its DOS set-up; every other value starts
  // from zero, as a freshly loaded program's data does. The small state is
  // assigned; the library image goes back as zero pages rather than being
  // written, so on a fresh object it stays untouched until it is read into.
  MachineReset(p.m);
  p.life = Lifecycle{};
  p.clock = Clock{};
  p.paths = Paths{};
  ZeroByDropping(&p.lib, sizeof p.lib);
  p.settings = Settings{};
  p.pages = Pages{};
  p.sel = Selection{};
  p.disp = Dispatch{};
  p.ptr = Pointer{};
  p.exec = Exec{};
  p.screen = ScreenState{};
  p.custom = Customisation{};
  // The tick may run before the library is read: it finds the defaults.
  SettingsDefaults(p.settings);
  p.disp.labelColumnRun = true;
  p.ptr.mouseInUse = 1;
  p.ptr.listShown = true;
  p.ptr.shownTitlesPage = -1;
  // What the start-up is sure to write all over, each in one call rather
  // than a fault a page: the plain panel on graphics page 1 (every row),
  // the main panel on page 0 (the rows above the last sixteen), and the
  // library image, cleared and read into.
  PrefaultForWrite(p.m.gfx.page[1], sizeof p.m.gfx.page[1]);
  PrefaultForWrite(p.m.gfx.page[0], sizeof p.m.gfx.page[0][0] * (kGfxHeight - 16));
  PrefaultForWrite(p.lib.image, sizeof p.lib.image);
}

int RunPass(Program& p) {
  try {
    StartUp(p);
  } catch (const PassEnd& end) {
    return end.exitCode;
  }
}

}  // namespace qk

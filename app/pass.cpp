#include "app/pass.h"

#include <cstring>

#include "app/lifecycle.h"
#include "library/setting_lines.h"

namespace qk {

void ProgramReset(Program& p) {
  // The machine keeps its host and its DOS set-up; every other value starts
  // from zero, as a freshly loaded program's data does.
  MachineReset(p.m);
  auto* start = reinterpret_cast<unsigned char*>(&p.life);
  auto* end = reinterpret_cast<unsigned char*>(&p) + sizeof p;
  std::memset(start, 0, static_cast<size_t>(end - start));
  // The tick may run before the library is read: it finds the defaults.
  SettingsDefaults(p.settings);
  p.disp.labelColumnRun = true;
  p.ptr.mouseInUse = 1;
  p.ptr.listShown = true;
  p.ptr.shownTitlesPage = -1;
}

int RunPass(Program& p) {
  try {
    StartUp(p);
  } catch (const PassEnd& end) {
    return end.exitCode;
  }
}

}  // namespace qk

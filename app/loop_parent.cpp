// A killed qk (SIGKILL) cannot end its menu: the menu would hold the
// terminal in its own modes with nobody to come back to. The kernel's
// parent-death signal brings the news instead.
#include "app/loop_parent.h"

#include <signal.h>
#include <sys/prctl.h>

#include <cstdlib>

#include "core/ends.h"

namespace qk {

void EndWithParent() {
  if (std::getenv(kEndFdVariable) == nullptr) return;
  prctl(PR_SET_PDEATHSIG, SIGHUP);
}

}  // namespace qk

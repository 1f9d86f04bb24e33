// qk_exe: one pass of the launcher loop.
#include <cstdio>

#include "app/error_line.h"
#include "app/host_options.h"
#include "app/lifecycle.h"
#include "app/loop_parent.h"
#include "app/pass.h"
#include "core/language.h"
#include "platform/backend.h"

int main(int argc, char** argv, char** envp) {
  int code = qk::HostOptions(argc, argv);
  if (code >= 0) return code;
  qk::EndWithParent();
#ifdef QK_WINDOW_TWIN
  code = qk::HandWindowToTwin(QK_WINDOW_TWIN, argv, envp);
  if (code >= 0) return code;
#endif
  qk::Program* p = qk::ProgramCreate();
  if (p == nullptr) {
    std::fputs("qk_exe: out of memory\n", stderr);
    return 2;
  }
  qk::DosInit(p->m, argc, argv, envp);
  code = qk::BackendOpen(p->m);
  if (code != 0) return code;
  // Power-on state of the machine (the host and the DOS set-up kept) and
  // the program's start-of-pass values.
  qk::ProgramReset(*p);
  // The language, once: every text of the pass comes from this catalogue.
  p->texts = &qk::CatalogueFromEnvironment();
  code = qk::RunPass(*p);
  qk::BackendClose(p->m);
  // The terminal is the shell's again: the error end's line stays readable.
  // A pass that the host ended (code 2) has said why already.
  if (code == 1 || code == qk::kExitGaveUp) qk::ReportErrorEnd(*p);
  qk::ProgramDestroy(p);
  return code;
}

// qk_exe: one pass of the launcher loop.
#include <cstdio>

#include "app/pass.h"
#include "platform/backend.h"

int main(int argc, char** argv, char** envp) {
  qk::Program* p = qk::ProgramCreate();
  if (p == nullptr) {
    std::fputs("qk_exe: out of memory\n", stderr);
    return 2;
  }
  qk::DosInit(p->m, argc, argv, envp);
  int code = qk::BackendOpen(p->m);
  if (code != 0) return code;
  // Power-on state of the machine (the host and the DOS set-up kept) and
  // the program's start-of-pass values.
  qk::ProgramReset(*p);
  code = qk::RunPass(*p);
  qk::BackendClose(p->m);
  qk::ProgramDestroy(p);
  return code;
}

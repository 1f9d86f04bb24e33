// Whole passes under any environment and command line: QKLIB, QKTMP, a
// QK_x selector and the command tail come from the input (NUL between
// them); the library A:\MENU.LB and A:\X.LB exist. The pass answers every
// key wait with ESC and must end. Values with ".." are left out: a relative
// path may climb out of the current directory, which on this host is not
// a sandbox.
#include <cstring>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void EnvFeed(void* ctx, qk::Machine& m, int idlePolls) {
  if (idlePolls < 2) return;
  int& left = *static_cast<int*>(ctx);
  if (left-- <= 0) throw qk::PassEnd{2};
  qk::KbPush(m, qk::KeyEvent{0x00, 0x1B});
  m.idlePolls = 0;
}

void EnvPresent(void*, qk::Machine&) {}

}  // namespace

QK_FUZZ_ENTRY(Env) {
  using namespace qk;
  std::string in(reinterpret_cast<const char*>(data), size);
  if (in.find("..") != std::string::npos) return 0;
  std::vector<std::string> part;
  for (size_t at = 0;;) {
    size_t nul = in.find('\0', at);
    part.push_back(in.substr(at, nul == std::string::npos ? std::string::npos : nul - at));
    if (nul == std::string::npos || part.size() == 5) break;
    at = nul + 1;
  }
  part.resize(5);
  fuzz::World& w = fuzz::TheWorld();
  Program& p = *w.p;
  fuzz::Empty(w.a);
  fuzz::Empty(w.cwd);
  const char lib[] = "010100000000\r\n*SETUP\r\n*TOOLS\r\n/001    one\r\nECHO 1\r\n\x1a";
  for (const char* name : {"/MENU.LB", "/X.LB"}) {
    FILE* f = std::fopen((w.a + name).c_str(), "wb");
    if (f) {
      std::fwrite(lib, 1, sizeof lib - 1, f);
      std::fclose(f);
    }
  }
  std::string drive = "QKDRIVE_A=" + w.a;
  std::string qklib = "QKLIB=" + part[0], qktmp = "QKTMP=" + part[1];
  std::string sel = "QK_" + (part[2].empty() ? std::string("0") : part[2].substr(0, 1)) + "=" +
                    (part[2].size() > 1 ? part[2].substr(1) : std::string());
  const char* env[] = {drive.c_str(), qklib.c_str(), qktmp.c_str(), sel.c_str(), "QKCLOCK=2026-01-02T03:04:05", nullptr};
  const char* argv[] = {"qk_exe", part[3].c_str(), part[4].empty() ? nullptr : part[4].c_str(), nullptr};
  DosInit(p.m, part[4].empty() ? 2 : 3, argv, env);
  int left = 6;
  p.m.host = HostOps{&left, EnvFeed, EnvPresent};
  ProgramReset(p);
  int code = RunPass(p);
  p.m.host = HostOps{};
  fuzz::Require(code == 0 || code == 1 || code == 2 || code == kExitGaveUp, "exit code 0, 1, 2 or 3");
  return 0;
}

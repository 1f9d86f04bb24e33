// Whole passes for the fuzz targets: any library, then any keys. Input:
// one byte n, n key bytes, the library. A key byte below F0h presses a key
// of the key table; F0h and F1h press and release SHIFT, F2h lets 30
// seconds pass, F3h types "a", F4h moves the mouse. The pass must end (the fuzzer's time-out finds a hang),
// never crash, and leave the library or its backup on the drive.
#pragma once
#include "platform/keys.h"
#include "app/lifecycle.h"
#include "tests/fuzz/fuzz_support.h"

namespace qk::fuzz {

struct PassKeys {
  const uint8_t* bytes;
  size_t n, next;
};

inline void PassFeed(void* ctx, qk::Machine& m, int idlePolls) {
  using namespace qk;
  PassKeys& k = *static_cast<PassKeys*>(ctx);
  // The headless display's rule: the next input comes when the program is
  // idle.
  if (idlePolls < 2) return;
  if (k.next >= k.n) throw PassEnd{2};
  uint8_t b = k.bytes[k.next++];
  size_t count = 0;
  const KeyDef* table = KeyTable(&count);
  switch (b) {
    case 0xF0: KbSetShift(m, true); break;
    case 0xF1: KbSetShift(m, false); break;
    case 0xF2: AdvanceTime(m, 30000); break;
    case 0xF3: KbPush(m, KeyEvent{0, 'a'}); break;
    case 0xF4: MouseHostMove(m, (k.next * 37) % 640, (k.next * 53) % 400, static_cast<int>(k.next % 4)); break;
    default: KbPush(m, KeyPress(table[b % count], m.kb.shift)); break;
  }
  m.idlePolls = 0;
}

inline void PassPresent(void*, qk::Machine&) {}


// One pass over the input's keys and library, with a DOS fault; returns
// its exit code, the machine's calls counted.
inline int FuzzOnePass(const uint8_t* data, size_t size, const qk::DosFaults& faults) {
  using namespace qk;
  size_t nkeys = data[0] < size - 1 ? data[0] : size - 1;
  fuzz::World& w = fuzz::TheWorld();
  Program& p = *w.p;
  fuzz::Empty(w.a);
  fuzz::Empty(w.cwd);
  ::mkdir((w.a + "/TMP").c_str(), 0755);
  FILE* f = std::fopen((w.a + "/MENU.LB").c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1 + nkeys, 1, size - 1 - nkeys, f);
  std::fclose(f);
  // The page files of the usual section names, so page loads find one.
  for (const char* name : {"/SETUP.LB", "/TOOLS.LB", "/P12.LB"}) {
    FILE* pf = std::fopen((w.a + name).c_str(), "wb");
    if (pf) {
      std::fputs("*TOOLS\r\n/001    page item\r\nECHO page\r\n\x1a", pf);
      std::fclose(pf);
    }
  }
  for (DosFile& d : p.m.dos.files)
    if (d.used) {
      ::close(d.fd);
      d = DosFile{-1, false};
    }
  PassKeys keys{data + 1, nkeys, 0};
  p.m.host = HostOps{&keys, PassFeed, PassPresent};
  p.m.mouse.present = true;
  p.m.mouse.buttonsCount = 2;
  ProgramReset(p);
  p.m.dos.faults = faults;
  int code = RunPass(p);
  p.m.dos.faults = DosFaults{};
  p.m.host = HostOps{};
  struct stat st;
  fuzz::Require(::stat((w.a + "/MENU.LB").c_str(), &st) == 0 || ::stat((w.a + "/MENU.BAK").c_str(), &st) == 0,
                "the library or its backup is still there");
  return code;
}

}  // namespace qk::fuzz

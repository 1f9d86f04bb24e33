// DOS paths over any bytes: a path on a drive, or rooted at the current
// drive, never resolves to a host path outside that drive's folder.
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "tests/fuzz/fuzz_support.h"

QK_FUZZ_ENTRY(Path) {
  using namespace qk;
  fuzz::World& w = fuzz::TheWorld();
  const Dos& d = w.p->m.dos;
  std::string tail(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size < 300 ? size : 300));
  static char out[kHostPath];
  for (const char* prefix : {"", "A:", "A:\\", "\\", "a:..\\..\\"}) {
    std::string path = prefix + tail;
    if (!ResolveDosPath(d, path.c_str(), out, sizeof out)) continue;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(path.c_str());
    bool rooted = (((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z') && s[1] == ':') || s[0] == '\\' || s[0] == '/';
    if (!rooted) continue;
    fuzz::Require(std::strncmp(out, w.a.c_str(), w.a.size()) == 0 && (out[w.a.size()] == '\0' || out[w.a.size()] == '/'),
                  "a path on drive A stays in its folder");
    fuzz::Require(std::strstr(out + w.a.size(), "/../") == nullptr, "no parent step left in the host path");
  }
  return 0;
}

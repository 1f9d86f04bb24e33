// Writes the benchmark library: FOLDER/MENU.LB (Shift-JIS) and
// FOLDER/items.txt (one "label<TAB>title" line per item, UTF-8), which the
// other menu programs are given so they show the same 248 items.
#include <cstdio>
#include <string>

#include "tests/bench/full_library.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  qk::bench::FullLibrary lib = qk::bench::MakeFullLibrary();
  std::string dir = argv[1];
  FILE* f = std::fopen((dir + "/MENU.LB").c_str(), "wb");
  if (!f || std::fwrite(lib.bytes.data(), 1, lib.bytes.size(), f) != lib.bytes.size() || std::fclose(f) != 0) {
    std::perror("MENU.LB");
    return 1;
  }
  f = std::fopen((dir + "/items.txt").c_str(), "w");
  if (!f) {
    std::perror("items.txt");
    return 1;
  }
  for (size_t i = 0; i < lib.tags.size(); ++i) std::fprintf(f, "%s\t%s\n", lib.tags[i].c_str(), lib.titles[i].c_str());
  std::fclose(f);
  std::printf("%zu bytes, %zu items\n", lib.bytes.size(), lib.tags.size());
  return 0;
}

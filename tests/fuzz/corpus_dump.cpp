// Writes the malformed-library corpus into a folder, one file a case, as
// seeds for the fuzzers.
#include <cstdio>
#include <string>

#include "tests/corpus/corpus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  int n = 0;
  for (const auto& c : qk::corpus::Cases()) {
    std::string path = std::string(argv[1]) + "/" + c.name + ".LB";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
      std::perror(path.c_str());
      return 1;
    }
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    ++n;
  }
  std::printf("%d corpus files in %s\n", n, argv[1]);
  return 0;
}

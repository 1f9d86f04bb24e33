// The library check: everything in a library that the program will do
// differently from how the file reads, found by the program's own loader,
// index pass, setting-line parser, label search, run-batch checks and
// parameter scan, and told as "line: message" findings in UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/catalogue.h"

namespace qk {

struct CheckFinding {
  uint32_t line;
  std::string text;  // UTF-8
};

struct CheckInput {
  const uint8_t* data;  // the whole file
  size_t size;
  // The library's DOS path as the program holds it (upper case, with its
  // folder): the page files and the run batch's checks start from it.
  const char* dosPath;
  // The batch directory (QKTMP; empty: "A:\") and the drive table (26 host
  // folders, empty when unmapped), for the labels the run batch refuses and
  // the page files.
  const char* batchDir;
  const char* const* drives;
  // The file's name as findings show it (for the conversion command).
  const char* displayName;
  // A page file: one section, its page line first, no resume record.
  bool pageFile;
  // The language of the menu whose messages the findings quote.
  const Catalogue* texts = &kJapaneseTexts;
};

struct Program;
// The values of a start that depend on where the library is, besides the
// library itself: its path and folder, the batch directory with the
// launcher and run batch paths, and the drives.
void SetStartPaths(Program& p, const CheckInput& in);

// Findings in line order.
std::vector<CheckFinding> CheckLibrary(const CheckInput& in);

// The command that converts a UTF-8 library at `path` (host path) into one
// the program reads.
std::string Utf8ConversionCommand(const char* path);

}  // namespace qk

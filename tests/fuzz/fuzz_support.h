// Shared set-up of the fuzz targets: one program object for the whole run,
// a private temporary drive A (with the batch directory A:\TMP\) and a
// current directory for exports, both emptied between inputs.
#pragma once
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/pass.h"
#include "core/library.h"
#include "library/loader.h"
#include "library/page_files.h"
#include "library/selection_env.h"
#include "platform/machine.h"
#include "tests/support/temp_dir.h"

// Each target's entry: libFuzzer's, or (for the replay in the tests) a
// function of its own name.
#ifdef QK_FUZZ_REPLAY
#define QK_FUZZ_ENTRY(name) int Fuzz##name(const uint8_t* data, size_t size)
#else
#define QK_FUZZ_ENTRY(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#endif

namespace qk::fuzz {

struct World {
  Program* p = nullptr;
  std::string root, a, cwd, oldCwd;
};

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW* f) {
  return f->level == 0 ? 0 : ::remove(path);  // the folder itself stays
}

// Everything below `dir`, the folder kept.
inline void Empty(const std::string& dir) { ::nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

inline World& TheWorld() {
  static World w = [] {
    World x;
    static test::TempDir tree("qkfuzz");  // removed at exit, or by Teardown
    x.root = tree.path();
    x.a = x.root + "/a";
    x.cwd = x.root + "/cwd";
    ::mkdir(x.a.c_str(), 0755);
    ::mkdir(x.cwd.c_str(), 0755);
    char old[4096];
    if (::getcwd(old, sizeof old)) x.oldCwd = old;
    if (::chdir(x.cwd.c_str()) != 0) std::abort();
    x.p = new Program();
    static std::string drive = "QKDRIVE_A=" + x.a;
    static const char* env[] = {drive.c_str(), "QKLIB=A:\\MENU.LB", "QKTMP=A:\\TMP\\",
                                "QKCLOCK=2026-01-02T03:04:05", nullptr};
    const char* argv[] = {"qk_exe", nullptr};
    DosInit(x.p->m, 1, argv, env);
    return x;
  }();
  return w;
}

// Back to the first current directory, the temporary tree removed (the
// replay in the tests ends with this; a fuzzer just exits).
inline void Teardown() {
  World& w = TheWorld();
  if (!w.oldCwd.empty() && ::chdir(w.oldCwd.c_str()) != 0) std::abort();
  Empty(w.root);
  ::rmdir(w.root.c_str());
}

// The program at the start of a pass with the library `data` loaded,
// indexed and its record applied, as start-up leaves it before drawing.
// With onDisk the library is also a file on drive A, opened as start-up
// opens it, so that the record writes land somewhere.
inline Program& Loaded(const uint8_t* data, size_t size, bool onDisk) {
  World& w = TheWorld();
  Program& p = *w.p;
  // A stopped or ended pass leaves handles open; DOS would close them.
  for (DosFile& f : p.m.dos.files)
    if (f.used) {
      ::close(f.fd);
      f = DosFile{-1, false};
    }
  ProgramReset(p);
  TakePathsFromEnv(p);
  if (onDisk) {
    Empty(w.a);
    Empty(w.cwd);
    ::mkdir((w.a + "/TMP").c_str(), 0755);
    FILE* f = std::fopen((w.a + "/MENU.LB").c_str(), "wb");
    if (f) {
      if (size) std::fwrite(data, 1, size, f);
      std::fclose(f);
    }
    p.lib.handle = DosOpen(p.m, "A:\\MENU.LB", 2);
  }
  LoadLibraryBytes(p, data, size);
  IndexLibrary(p);
  p.clock.idleLimit = p.settings.idleLimit;
  p.ptr.mouseInUse = p.settings.mouseUse;
  ApplyResumeRecord(p);
  return p;
}

// A check that holds for every input; a breach stops the fuzzer with the
// input that caused it.
inline void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// What loading promises whatever the bytes were.
inline void CheckLoaded(const Program& p, size_t size) {
  const Library& lib = p.lib;
  Require(lib.dataEnd <= static_cast<uint32_t>(kImageSize), "data end within the image");
  Require(lib.dataEnd <= size, "no more data than bytes given");
  Require(lib.loadedEnd <= static_cast<uint32_t>(kImageSize), "loaded end within the image");
  uint32_t lastLine = 0;
  bool ended = false;
  for (int i = 0; i < kItems; ++i) {
    const ItemEntry& e = lib.items[i];
    if (e.line == 0) {
      ended = true;
      continue;
    }
    Require(!ended, "no item after an empty entry");
    Require(e.pos < lib.dataEnd, "item line inside the data");
    Require(lib.image[e.pos] == '/', "item entry on a '/'");
    Require(e.line > lastLine, "item lines in file order");
    lastLine = e.line;
  }
  Require(p.sel.currentPage >= 0 && p.sel.currentPage <= 9, "page 0..9");
  Require(p.sel.currentRow >= 2 && p.sel.currentRow <= 21, "row 2..21");
  Require(p.sel.selectedIndex == p.sel.currentPage * 20 + p.sel.currentRow - 2, "selected index");
  Require(p.pages.lineCount >= 0 && p.pages.lineCount <= 13, "page line count");
  for (int k = 0; k < 13; ++k)
    if (p.pages.section[k].present) Require(p.pages.section[k].pos < lib.dataEnd, "page line inside the data");
  for (int e = 0; e < 12; ++e) {
    const SettingPosition& s = p.settings.pos[e];
    if (!s.present) continue;
    Require(s.linePos + s.length <= lib.dataEnd, "setting line inside the data");
  }
}

}  // namespace qk::fuzz

// Test fixture of item execution: a Program whose drive A is a temp folder,
// the library A:\MENU.LB built from text, and readers for files and the
// text plane.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/pass.h"
#include "library/loader.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/sjis.h"
#include "platform/text_plane.h"
#include "tests/support/files.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"

namespace qk::test {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<none>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void SetPath(char* dest, int* len, const char* text) {
  std::strncpy(dest, text, kPathBuf - 1);
  dest[kPathBuf - 1] = 0;
  if (len) *len = static_cast<int>(std::strlen(dest));
}

template <size_t N>
std::string S(const SjisText<N>& t) { return std::string(reinterpret_cast<const char*>(t.bytes), t.len); }

class ExecTest : public ProgramTest {
 public:
  void SetUp() override {
    std::filesystem::create_directory(root + "/TMP");
    p = std::make_unique<Program>();
    ProgramReset(*p);
    DosSetDriveRoot(p->m.dos, 0, root.c_str());
    p->m.dos.drives.defaultDrive = 'A';
    UseBatchDir("A:\\TMP\\");
    SetPath(p->paths.libPath, &p->paths.libPathLen, "A:\\MENU.LB");
    p->settings.echoLine = 1;
    p->settings.clearLine = 1;
    p->settings.attr[5] = 0xE1;
  }
  void TearDown() override {
    if (p && p->lib.handle) DosClose(p->m, p->lib.handle);
  }

  void UseBatchDir(const char* dir) {
    SetPath(p->paths.batchDir, &p->paths.batchDirLen, dir);
    std::string d = dir;
    SetPath(p->paths.launcherPath, nullptr, (d + "QK.BAT").c_str());
    SetPath(p->paths.runBatchPath, nullptr, (d + "QK$.BAT").c_str());
  }

  // The library as a file, loaded and indexed as start-up does it.
  void UseLibrary(const std::string& text) {
    std::ofstream(root + "/MENU.LB", std::ios::binary) << text;
    LoadLibraryBytes(*p, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    IndexLibrary(*p);
    if (p->lib.handle) DosClose(p->m, p->lib.handle);
    p->lib.handle = DosOpen(p->m, "A:\\MENU.LB", 2);
    ASSERT_NE(p->lib.handle, 0);
  }

  // One text row as Shift-JIS bytes, trailing blanks dropped.
  std::string Row(int row) { return RowText(p->m.text, row); }

  void PushKey(uint8_t scan, uint8_t ch) { KbPush(p->m, KeyEvent{scan, ch}); }
  void Type(const std::string& text) {
    for (char c : text) PushKey(0x00, static_cast<uint8_t>(c));
    PushKey(0x1C, 0x0D);
  }
};

}  // namespace qk::test

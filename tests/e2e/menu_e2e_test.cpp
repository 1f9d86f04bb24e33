// The menu screen as the real program shows it: qk_exe in the headless
// display, a snapshot of the first screen, then ESC.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using std::string;

// A u8 literal is a const char8_t array in C++20 and does not convert to string; the cast keeps
// its UTF-8 bytes, so expected rows compare byte for byte with the snapshot.
string U(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A file that cannot be opened reads as an empty string, so a snapshot the run did not write shows
// up as a wrong row count.
string Slurp(const string& path) {
  std::ifstream f(path, std::ios::binary);
  return string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::vector<string> Lines(const string& text) {
  std::vector<string> out;
  std::istringstream in(text);
  for (string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A row of the .attr snapshot: two hex digits a cell, painted span by span.
struct AttrLine {
  string a;
  explicit AttrLine(const char* base) {
    for (int c = 0; c < 80; ++c) a += base;
  }
  // Both ends are inclusive, and v must be two digits or the later cells shift: Paint(37, 46, v)
  // overwrites characters 74 to 93.
  AttrLine& Paint(int from, int to, const char* v) {
    for (int c = from; c <= to; ++c) a.replace(static_cast<size_t>(2 * c), 2, v);
    return *this;
  }
};

struct MenuRun : ::testing::Test {
  qk::test::TempDir temp_{"qkmenu"};
  string dir;
  void SetUp() override {
    dir = temp_.path();
  }

  // One pass on the library (Shift-JIS bytes) with the event script; the
  // program's exit code.
  int Run(const string& library, const string& script) {
    // These temporary streams close at the end of their statements, so both files are complete
    // before the shell starts the program.
    std::ofstream(dir + "/MENU.LB", std::ios::binary) << library;
    std::ofstream(dir + "/script") << script;
    // env -i drops the caller's environment, so the language, clock and paths are fixed here. snap
    // and script are relative names, hence the cd first.
    string cmd = "cd '" + dir + "' && mkdir -p snap && env -i LANGUAGE=ja QKDISPLAY=headless QKSNAP=snap QKINPUT=script "
                 "QKCLOCK=2026-12-20T02:19:58 QKDRIVE_A='" + dir + "' 'QKLIB=A:\\MENU.LB' 'QKTMP=A:\\' '" QK_EXE_PATH
                 "' </dev/null >out 2>err";
    // system returns a wait status, not an exit code; -1 stands for a shell that did not exit
    // normally.
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(MenuRun, FirstScreenOfALibraryWithoutSettingLines) {
  const string lib = "0101000000A0\r\n*Start\r\n*Tools\r\n/001    Editor\r\nvi %QKLIB%\r\n"
                     "/002    \x88\xEA\x97\x97\r\nDIR\r\n\x1A";  // the second title is 一覧
  ASSERT_EQ(Run(lib, "snap menu\nkey ESC\n"), 1) << Slurp(dir + "/err");
  std::vector<string> text = Lines(Slurp(dir + "/snap/menu.txt"));
  std::vector<string> attr = Lines(Slurp(dir + "/snap/menu.attr"));
  ASSERT_EQ(text.size(), 25u);
  ASSERT_EQ(attr.size(), 25u);

  EXPECT_EQ(text[0], U(u8" ＱＫ  Ver 2.01              ﾗｲﾌﾞﾗﾘｰ A:\\MENU.LB") + string(33, ' '));
  char figure[8];
  // This library is 78 bytes long, so the figure is 56594 - 78 = 56516.
  std::snprintf(figure, sizeof figure, "%5zu", 56594 - lib.size());
  EXPECT_EQ(text[1], string(29, ' ') + U(u8"残容量: ") + figure + U(u8" ﾊﾞｲﾄ") + string(10, ' ') +
                         U(u8"26-12-20（日）") + "02:19:58 ");
  EXPECT_EQ(text[2], " 001       Editor" + string(63, ' '));
  EXPECT_EQ(text[3], " 002       " + U(u8"一覧") + string(65, ' '));
  for (int r = 4; r <= 21; ++r) EXPECT_EQ(text[r], string(80, ' ')) << r;
  EXPECT_EQ(text[22], U(u8" [ESC]終了 [ｽﾍﾟｰｽ]内容  f1..f10  ← → Pg        ↑↓ 選択 [ﾘﾀｰﾝ]実行 [XFER]編集"));
  EXPECT_EQ(text[23], U(u8" Pg編集【[;]P0 [,]P11 [.]P12 [/]P 1】 SHIFT Pg内  英数字 Pg外 [BS]画面 [CLR]番号"));
  EXPECT_EQ(text[24], "Tools   " + string(72, ' '));

  // Cells 37 to 46 are the ten that hold A:\MENU.LB in row 0.
  EXPECT_EQ(attr[0], AttrLine("A5").Paint(37, 46, "E5").a);
  EXPECT_EQ(attr[2], AttrLine("E9").Paint(0, 4, "CD").a);
  EXPECT_EQ(attr[3], AttrLine("E1").Paint(0, 4, "A1").a);
  EXPECT_EQ(attr[24].substr(0, 16), "C5C5C5C5C5C5C5E1");

  // The selected row's label button in the selection colour.
  string pgm = Slurp(dir + "/snap/menu.pgm");
  const string header = "P5\n640 400\n15\n";
  ASSERT_EQ(pgm.compare(0, header.size(), header), 0);
  // A cell is 8 by 16 pixels, one byte a pixel after the 14-byte header: (10, 40) falls in row 2,
  // the selected item, and (10, 56) in row 3.
  auto px = [&](int x, int y) { return static_cast<int>(pgm[header.size() + static_cast<size_t>(y) * 640 + x]); };
  EXPECT_EQ(px(10, 40), 9);
  EXPECT_EQ(px(10, 56), 5);
  EXPECT_EQ(px(320, 390), 0);
}

}  // namespace

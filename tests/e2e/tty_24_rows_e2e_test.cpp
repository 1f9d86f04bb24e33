// The menu loop in an 80 x 24 terminal, side by side with the same loop at
// 80 x 25: the 24-row terminal shows every row but one (row 1 on the menu,
// the empty bottom row on console screens), and every key and click does
// what it does at 25 rows. Also: the pointer nobody has seen acts on
// nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/require.h"
#include "tests/support/sandbox.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace qk::test {
namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

std::vector<std::string> Trimmed(const std::vector<std::string>& rows, size_t count) {
  std::vector<std::string> out;
  for (size_t r = 0; r < count; ++r) out.push_back(r < rows.size() ? Trimmed(rows[r]) : "");
  return out;
}

// What a 24-row terminal shows of a 25-row screen with `folded` left out.
std::vector<std::string> Without(const std::vector<std::string>& rows25, size_t folded) {
  std::vector<std::string> out = Trimmed(rows25, 25);
  out.erase(out.begin() + static_cast<long>(folded));
  return out;
}

// One loop of qk in a terminal of its own, on its own drive A.
struct Side {
  std::string dir, drive;
  int rows;
  std::unique_ptr<Tmux> tmux;

  Side(const std::string& base, int h) : dir(base + "/" + std::to_string(h)), drive(dir + "/a"), rows(h) {
    std::filesystem::create_directories(drive);
    std::filesystem::create_directories(dir + "/home");
    tmux = std::make_unique<Tmux>(dir);
  }

  // `program` is qk (the loop) or qk_exe (one pass).
  bool Start(const std::string& program) {
    std::string env = "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + ShellQuote(dir + "/home") +
                      " TERM=xterm-256color QKDRIVE_A=" + ShellQuote(drive) +
                      " 'QKLIB=A:\\MENU.LB' 'QKTMP=A:\\' QKDISPLAY=tty QKCLOCK=2026-01-02T03:04:05 LANGUAGE=ja " +
                      ShellQuote(program);
    return tmux->Start("cd " + ShellQuote(dir) + "; " + env + "; echo $? > code; sleep 60", 80, rows);
  }

  std::vector<std::string> Rows() { return Trimmed(tmux->Rows(), static_cast<size_t>(rows)); }
  // The log with this side's drive folder written as "A".
  std::string Log() {
    const std::string log = ReadFile(drive + "/LOG.TXT");
    std::string out;
    size_t from = 0;
    for (size_t at; (at = log.find(drive, from)) != std::string::npos; from = at + drive.size())
      out.append(log, from, at - from).append("A");
    return out.append(log, from, std::string::npos);
  }
  bool Ended() { return !ReadFile(dir + "/code").empty(); }
};

class TtyRows : public ::testing::Test {
 protected:
  void SetUp() override {
    QK_REQUIRE(Tmux::Available(), "tmux", "tmux");
    dir_ = temp_.path();
    at25_ = std::make_unique<Side>(dir_, 25);
    at24_ = std::make_unique<Side>(dir_, 24);
  }

  void TearDown() override {  // the terminals go before their folder
    at25_.reset();
    at24_.reset();
  }

  void Write(const std::string& rel, const std::string& bytes) {
    for (Side* s : {at25_.get(), at24_.get()}) std::ofstream(s->drive + "/" + rel, std::ios::binary) << bytes;
  }

  void StartBoth(const std::string& program) {
    ASSERT_TRUE(at25_->Start(program));
    ASSERT_TRUE(at24_->Start(program));
  }

  // Both loops have taken every key and wait for more, both terminals show
  // the same across that, and both loops have logged the same.
  bool Settled() {
    return Until([&] {
      if (!at25_->tmux->Idle() || !at24_->tmux->Idle()) return false;
      std::vector<std::string> r25 = at25_->Rows(), r24 = at24_->Rows();
      if (!at25_->tmux->Idle() || !at24_->tmux->Idle()) return false;
      std::vector<std::string> again25 = at25_->Rows(), again24 = at24_->Rows();
      if (r25.size() > 1) r25[1].clear(), again25[1].clear();  // the clock runs on there
      return r25 == again25 && r24 == again24 && at25_->Log() == at24_->Log();
    });
  }

  // The 24-row terminal shows the 25-row screen without the row the
  // README names: row 1, or the bottom row where it is empty.
  void ExpectSameScreen(const std::string& step) {
    ASSERT_TRUE(Settled()) << step << "\nat 25 rows:\n" << Tmux::Join(at25_->Rows()) << "log:\n" << at25_->Log()
                           << "\nat 24 rows:\n" << Tmux::Join(at24_->Rows()) << "log:\n" << at24_->Log();
    std::vector<std::string> r25 = at25_->Rows(), r24 = at24_->Rows();
    size_t folded = Trimmed(r25, 25)[24].empty() ? 24 : 1;
    EXPECT_EQ(Tmux::Join(r24), Tmux::Join(Without(r25, folded))) << "after " << step << "; at 25 rows:\n"
                                                                   << Tmux::Join(r25);
  }

  // A click with the left button on a text cell: the same terminal cell at
  // 25 rows, one row higher below row 1 at 24 (the menu's folded row).
  void Click(int col, int row) {
    for (Side* s : {at25_.get(), at24_.get()}) s->tmux->Mouse(col, s->rows == 24 && row > 1 ? row - 1 : row, 0, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (Side* s : {at25_.get(), at24_.get()}) s->tmux->Mouse(col, s->rows == 24 && row > 1 ? row - 1 : row, 0, false);
  }

  void Keys(const std::string& keys) {
    for (Side* s : {at25_.get(), at24_.get()}) s->tmux->Keys(keys);
  }

  TempDir temp_{"qkrows"};
  std::string dir_;
  std::unique_ptr<Side> at25_, at24_;
};

// A library for every key: ten pages of twenty items, the editor item
// (P11), the 46 direct items and the time-out item (P12), each logging its
// name; page
// files that hold what their sections hold, so a load changes nothing.
void WriteKeyLibrary(const std::function<void(const std::string&, const std::string&)>& write) {
  std::vector<std::string> lines = {"010100000000", "*P0"};
  char buf[64];
  for (int page = 1; page <= 10; ++page) {
    std::snprintf(buf, sizeof buf, "*PG%d", page);
    lines.push_back(buf);
    for (int k = 1; k <= 20; ++k) {
      int n = (page - 1) * 20 + k;
      std::snprintf(buf, sizeof buf, "/%03d    item %d", n, n);
      lines.push_back(buf);
      std::snprintf(buf, sizeof buf, "echo I%d >>A:\\LOG.TXT", n);
      lines.push_back(buf);
    }
  }
  size_t p11 = lines.size();
  lines.push_back("*P11");
  lines.push_back("/ED     editor");
  lines.push_back("echo >>A:\\LOG.TXT EDIT +0");
  // P12 before the direct items: a page line after the 248th item is
  // never read.
  size_t p12 = lines.size();
  lines.push_back("*P12");
  for (int n = 1; n <= 47; ++n) {
    std::snprintf(buf, sizeof buf, "/D%02d    direct %d", n, n);
    lines.push_back(buf);
    std::snprintf(buf, sizeof buf, "echo D%d >>A:\\LOG.TXT", n);
    lines.push_back(buf);
  }
  write("MENU.LB", Library(lines));
  auto section = [&](size_t from, size_t to) {
    return Library(std::vector<std::string>(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(to)));
  };
  write("P0.LB", section(1, 2));
  write("P11.LB", section(p11, p12));
  write("P12.LB", section(p12, lines.size()));
  write("PG1.LB", section(2, 2 + 41));
}

TEST_F(TtyRows, FirstFrameShowsEveryRowButTheLibraryRoomRow) {
  std::string lib = ReadFile(std::string(QK_SOURCE_DIR) + "/examples/MENU.LB");
  ASSERT_FALSE(lib.empty());
  Write("MENU.LB", lib);
  StartBoth(QK_EXE_PATH);
  ASSERT_TRUE(Until([&] { return at24_->Rows()[0].find("Ver 2.01") != std::string::npos; })) << at24_->tmux->Text();
  ASSERT_TRUE(Settled());
  std::vector<std::string> r24 = at24_->Rows(), r25 = at25_->Rows();
  // The title row with the library, the twenty item rows, both help rows
  // and the page tabs; the room left, the date and the time are not shown.
  EXPECT_NE(r24[0].find("A:\\MENU.LB"), std::string::npos);
  EXPECT_NE(r25[1].find("26-01-02"), std::string::npos);
  EXPECT_EQ(at24_->tmux->Text().find("26-01-02"), std::string::npos);
  EXPECT_EQ(Tmux::Join(r24), Tmux::Join(Without(r25, 1)));
  EXPECT_NE(r24[23].find("FILES"), std::string::npos);
}

TEST_F(TtyRows, EveryKeyAndClickActsAsAt25Rows) {
  WriteKeyLibrary([&](const std::string& rel, const std::string& bytes) { Write(rel, bytes); });
  StartBoth(QK_BATCH_PATH);
  ExpectSameScreen("the start");
  // The menu's keys, then the SHIFT table's; screens and passes between.
  const char* const kSteps[] = {
      "Down", "Down", "Up", "Right", "Left", "F3", "F10", "F1", "Enter", "Space", "Space", "BSpace", "Escape",
      "IC", "F11", "'\\;'", "','", "'.'", "'/'", "Home",
      "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
      "KP1", "KP2", "KP3", "KP4", "KP5", "KP6", "KP7", "KP8", "KP9", "KP0", "M-1", "M-0",
      "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
      "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
      "S-F1", "S-F2", "S-F3", "S-F4", "S-F5", "S-F6", "S-F7", "S-F8", "S-F9", "S-F10",
      "'!'", "'@'", "'#'", "'$'", "'%'", "'^'", "'&'", "'*'", "'('", "')'",
      "'+'", "'<'", "'>'", "'?'",
  };
  for (const char* k : kSteps) {
    Keys(k);
    ExpectSameScreen(k);
    if (HasFatalFailure()) return;
  }
  // Clicks: the lower button row (SPACE, RETURN, XFER), the upper one (P0,
  // P11, P12, P, BS, CLR), each page tab, and last ESC.
  struct Target {
    const char* what;
    int col, row;
    const char* after;  // keys that leave the screen it opens
  } const kClicks[] = {
      {"SPACE", 15, 22, "Space"}, {"RETURN", 63, 22, nullptr}, {"XFER", 74, 22, nullptr},
      {"P0", 11, 23, nullptr},    {"P11", 17, 23, nullptr},    {"P12", 24, 23, nullptr},
      {"P", 31, 23, nullptr},     {"BS", 65, 23, "Escape"},    {"CLR", 75, 23, nullptr},
      {"tab 1", 3, 24, nullptr},  {"tab 2", 11, 24, nullptr},  {"tab 3", 19, 24, nullptr},
      {"tab 4", 27, 24, nullptr}, {"tab 5", 35, 24, nullptr},  {"tab 6", 44, 24, nullptr},
      {"tab 7", 52, 24, nullptr}, {"tab 8", 60, 24, nullptr},  {"tab 9", 68, 24, nullptr},
      {"tab 10", 76, 24, nullptr}, {"RETURN on page 10", 63, 22, nullptr},
  };
  for (const Target& c : kClicks) {
    Click(c.col, c.row);
    ExpectSameScreen(c.what);
    if (c.after) {
      Keys(c.after);
      ExpectSameScreen(std::string(c.what) + " then " + c.after);
    }
    if (HasFatalFailure()) return;
  }
  Click(5, 22);  // ESC
  ASSERT_TRUE(Until([&] { return at25_->Ended() && at24_->Ended(); })) << at24_->tmux->Text();
  EXPECT_EQ(ReadFile(at24_->dir + "/code"), ReadFile(at25_->dir + "/code"));
  EXPECT_EQ(at24_->Log(), at25_->Log());
  for (const char* f : {"/MENU.LB", "/MENU.BAK", "/QK$.BAT"})
    EXPECT_EQ(ReadFile(at24_->drive + f), ReadFile(at25_->drive + f)) << f;
  // Every item the keys and clicks chose ran: the direct ones, the SHIFT
  // rows, the editor in every form.
  std::string log = at24_->Log();
  for (const char* want : {"D1\n", "D10\n", "D20\n", "D46\n", "I2\n", "I20\n", "EDIT +", "A/P0.LB", "I181\n"})
    EXPECT_NE(log.find(want), std::string::npos) << want << " missing from\n" << log;
}

// A record that puts the pointer in the label column (the driver clamps
// 0, 0 there): in a terminal that has not reported its pointer, the titles
// stay; a reported move into the label column previews the item.
TEST_F(TtyRows, ThePointerNobodySawActsOnNothing) {
  Write("MENU.LB", Library({"010100000000", "/001    TITLEONE", "echo BODYONE", "/002    TITLETWO",
                            "echo BODYTWO", "/003    TITLETHREE", "echo BODYTHREE"}));
  ASSERT_TRUE(at24_->Start(QK_BATCH_PATH));
  Side& s = *at24_;
  auto shows = [&](const char* text) { return s.tmux->Text().find(text) != std::string::npos; };
  ASSERT_TRUE(Until([&] { return shows("TITLETHREE"); })) << s.tmux->Text();
  for (const char* k : {"Down", "Down", "Up"}) {
    // Each key moves the selection: the screen changes, then the loop
    // waits for the next key.
    const std::vector<std::string> before = s.tmux->Rows(true);
    s.tmux->Keys(k);
    ASSERT_TRUE(Until([&] { return s.tmux->Rows(true) != before && s.tmux->Idle(); })) << "after " << k;
    EXPECT_TRUE(shows("TITLETWO") && !shows("BODY")) << "after " << k << ":\n" << s.tmux->Text();
  }
  s.tmux->Mouse(2, 1, 35, true);  // a move over the label column of item row 2
  ASSERT_TRUE(Until([&] { return shows("BODYONE"); })) << s.tmux->Text();
  s.tmux->Keys("Escape");
  ASSERT_TRUE(Until([&] { return s.Ended(); }));
  // The pointer was seen: the record has where it was (0, 32 after the
  // driver's clamp would be 0000 0020; the move was to 20, 40).
  EXPECT_EQ(ReadFile(s.drive + "/MENU.LB").substr(0, 12), "010200140028");
}

// Without a report the record keeps the position it came with.
TEST_F(TtyRows, ARecordKeepsItsPointerWhenNoneWasReported) {
  Write("MENU.LB", Library({"010100000000", "/001    TITLEONE", "echo BODYONE", "/002    TITLETWO", "echo BODYTWO"}));
  ASSERT_TRUE(at24_->Start(QK_EXE_PATH));
  Side& s = *at24_;
  ASSERT_TRUE(Until([&] { return s.tmux->Text().find("TITLETWO") != std::string::npos; })) << s.tmux->Text();
  const std::vector<std::string> before = s.tmux->Rows(true);
  s.tmux->Keys("Down");
  ASSERT_TRUE(Until([&] { return s.tmux->Rows(true) != before && s.tmux->Idle(); })) << "the selection did not move";
  s.tmux->Keys("Escape");
  ASSERT_TRUE(Until([&] { return s.Ended(); }));
  EXPECT_EQ(ReadFile(s.drive + "/MENU.LB").substr(0, 12), "010200000000");
}

}  // namespace
}  // namespace qk::test

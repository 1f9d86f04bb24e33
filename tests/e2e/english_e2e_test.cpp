// The languages end to end: every button of the bottom bar and every area of
// the contents view's prompt, clicked on its English key name or action
// word, does what its key does; a new account starts in its language; qk
// check quotes the menu in the locale's language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch.h"
#include "core/catalogue.h"
#include "tests/support/batch_fixture.h"
#include "tests/support/files.h"
#include "tests/support/sandbox.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace qk::test {
namespace {

const std::string kExamples = std::string(QK_SOURCE_DIR) + "/examples/en/";

struct End {
  int code;
  std::string runBatch, library, after;
  bool operator==(const End&) const = default;
};

// One pass on a fresh copy of the English example library.
End Pass(const std::string& script) {
  Sandbox box;
  box.env = {"LANGUAGE=", "LANG=C.UTF-8"};
  box.Write(box.OnA("MENU.LB"), ReadFile(kExamples + "MENU.LB"));
  for (const char* page : {"NET.LB", "MEMO.LB"}) box.Write(box.OnA(page), ReadFile(kExamples + "PAGES/" + page));
  const PassResult r = box.Run(script + "snap after\nkey ESC\n");
  // The library without its resume record, which holds the pointer as the
  // last button press left it.
  return {r.exitCode, box.Read(box.OnA("QK$.BAT")), box.Read(box.OnA("MENU.LB")).substr(12), box.Snap("after.txt")};
}

TEST(EnglishButtons, ClickActsAsTheKey) {
  struct Case {
    const char* label;  // what the click lands on
    int x, y;
    const char* key;
    const char* before = "";
  } cases[] = {
      {"[ESC]", 24, 360, "ESC"},     {"Quit", 60, 360, "ESC"},      {"[Space]", 116, 360, "SPACE"},
      {"View", 156, 360, "SPACE"},   {"[Ret]", 492, 360, "RETURN"}, {"Run", 532, 360, "RETURN"},
      {"[Ins]", 580, 360, "XFER"},   {"Edit", 628, 360, "XFER"},    {"[;]", 84, 376, ";"},
      {"[,]", 132, 376, ","},        {"[.]", 188, 376, "."},        {"[/]", 244, 376, "/"},
      {"[BS]", 508, 376, "BS"},      {"Look", 540, 376, "BS"},      {"S-Hom", 588, 376, "CLR"},
      {"Num", 628, 376, "CLR"},
      // The contents view of the first item: its prompt on text row 5.
      {"[Space]Back", 252, 88, "SPACE", "key SPACE\n"},
      {"[Ins] Edit", 348, 88, "XFER", "key SPACE\n"},
      {"[B]", 444, 88, "B", "key SPACE\n"},
  };
  // The pointer rests where the click lands in both runs: the resume record
  // keeps its position.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string at = std::to_string(c.x) + " " + std::to_string(c.y);
    const std::string before = c.before, rest = "mouse " + at + " 0\n";
    const End clicked = Pass(before + "mouse " + at + " 1\n" + rest);
    const End keyed = Pass(before + rest + "key " + c.key + "\n");
    // The key did something: the pass differs from one that only rests there.
    EXPECT_FALSE(keyed == Pass(before + rest));
    EXPECT_EQ(clicked.code, keyed.code);
    EXPECT_EQ(clicked.runBatch, keyed.runBatch);
    EXPECT_EQ(clicked.library, keyed.library);
    EXPECT_EQ(clicked.after, keyed.after);
  }
}

// A new account in a real terminal: qk writes the starter library in the
// locale's language and shows the English screens; the same account with
// LANGUAGE=ja shows the Japanese screens over the library it already has.
TEST(EnglishTerminal, NewAccountStartsInItsLanguage) {
  ASSERT_TRUE(Tmux::Available()) << "tmux is not installed";
  const TempDir dir("qkenglish");
  const std::string home = dir.path() + "/home", library = home + "/.local/share/qk/MENU.LB";
  auto run = [&](const std::string& name, const std::string& language, const std::vector<std::string>& shows) {
    SCOPED_TRACE(name);
    Tmux t(dir.path(), name);
    const std::string code = dir.path() + "/" + name + ".code";
    ASSERT_TRUE(t.Start("env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + ShellQuote(home) +
                            " TERM=xterm-256color QKDISPLAY=tty LANG=C.UTF-8 " + language + " " +
                            ShellQuote(QK_BATCH_PATH) + "; echo $? > " + ShellQuote(code) + "; sleep 60",
                        80, 25));
    EXPECT_TRUE(Until([&] {
      const std::string screen = t.Text();
      for (const std::string& text : shows)
        if (screen.find(text) == std::string::npos) return false;
      return true;
    })) << t.Text();
    t.Keys("Escape");
    EXPECT_TRUE(Until([&] { return ReadFile(code) == "0\n"; })) << t.Text();
  };
  run("english", "LANGUAGE=", {"[ESC]Quit [Space]View", "[BS]Look S-Hom Num", " 001       Shell (exit returns)"});
  std::string starter(32768, '\0');
  starter.resize(StarterLibrary(reinterpret_cast<uint8_t*>(starter.data()), starter.size(), kEnglishTexts));
  EXPECT_EQ(ReadFile(library), starter);
  run("japanese", "LANGUAGE=ja", {"[ESC]終了 [ｽﾍﾟｰｽ]内容", "[BS]画面 [CLR]番号", " 001       Shell (exit returns)"});
  EXPECT_EQ(ReadFile(library), starter) << "an existing library is never rewritten for the language";
}

// qk check quotes the menu's messages as the menu of that locale shows them.
class LanguageOfCheck : public QkFixture {};

TEST_F(LanguageOfCheck, FindingsQuoteTheMenuInItsLanguage) {
  mkdir((drive + "/ABCDEFGHIJ").c_str(), 0755);
  mkdir((drive + "/ABCDEFGHIJ/KLMNOPQRST").c_str(), 0755);
  WriteAll(drive + "/ABCDEFGHIJ/KLMNOPQRST/LONGLIBRARYX.LB",
           "010100000000\r\n*SETUP\r\n*TOOLS\r\n/001    copy\r\ncp %3 x\r\n\x1a");
  struct Case {
    const char* language;
    std::string range, message;
  } cases[] = {{"ja", "%1～%3", "\"ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません\""}, {"", "%1-%3", "\"No library file\""}};
  env["LANG"] = "C.UTF-8";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    env["LANGUAGE"] = c.language;
    const QkRun r = Qk({"check", "A:\\ABCDEFGHIJ\\KLMNOPQRST\\LONGLIBRARYX.LB"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("the menu takes at most 39 and ends with " + c.message), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the prompt asks for " + c.range + ", but the body never uses %1, %2"), std::string::npos)
        << r.out;
  }
}

// The English starter's "(empty)" rows are free rows for qk add, whichever
// language the account has now.
TEST_F(LanguageOfCheck, EmptyRowsOfEitherLanguageAreFree) {
  std::string starter(32768, '\0');
  starter.resize(StarterLibrary(reinterpret_cast<uint8_t*>(starter.data()), starter.size(), kEnglishTexts));
  for (const char* language : {"", "ja"}) {
    SCOPED_TRACE(language);
    env["LANGUAGE"] = language;
    env["LANG"] = "C.UTF-8";
    WriteAll(drive + "/MENU.LB", starter);
    const QkRun r = Qk({"add", "--page", "1", "Uptime", "--", "uptime"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Row 18, the first "(empty)" of page 1, holds it; nothing else moved.
    std::string want = starter;
    const std::string empty = "/018    (empty)\r\n";
    want.replace(want.find(empty), empty.size(), "/018    Uptime\r\nuptime\r\n");
    EXPECT_EQ(ReadAll(drive + "/MENU.LB"), want);
  }
}

}  // namespace
}  // namespace qk::test

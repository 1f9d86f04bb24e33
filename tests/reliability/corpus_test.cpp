// The malformed libraries of the corpus, each started and driven through
// every page, the contents view of the items of two pages, and ESC: every
// one starts, shows the menu and ends cleanly, with the library unchanged
// but for its resume record and no file made where none belongs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/corpus/corpus.h"
#include "tests/reliability/inproc.h"

namespace qk::rel {
namespace {

// Line 1 is a twelve-character record ending in CR LF: only those twelve
// bytes may change.
bool HasRecordLine(const std::string& lib) {
  return lib.size() >= 14 && lib[12] == '\r' && lib[13] == '\n' && lib.find_first_of("\r\n") == 12;
}

std::string Script() {
  std::string s;
  for (int f = 1; f <= 10; ++f) s += "key F" + std::to_string(f) + "\n";
  for (const char* page : {"F1", "F2"}) {
    s += std::string("key ") + page + "\n";
    for (int row = 0; row < 20; ++row) s += "key SPACE\nkey SPACE\nkey DOWN\n";
  }
  // ESC ends the menu; in a view it is dropped and SPACE leads back first.
  s += "key ESC\nkey SPACE\nkey ESC\nkey SPACE\nkey ESC\n";
  return s;
}

class Corpus : public ::testing::TestWithParam<corpus::Case> {};

TEST_P(Corpus, StartsShowsEveryPageAndEndsCleanly) {
  const corpus::Case& c = GetParam();
  auto p = std::make_unique<Program>();
  Drive d;
  WriteBytes(d.On("MENU.LB"), c.bytes);
  PassSetup s;
  s.env = d.Env();
  s.cwd = d.cwd;
  s.script = Script();
  Outcome o = RunInProcess(*p, s);
  EXPECT_EQ(o.code, 1) << o.last;
  EXPECT_FALSE(o.scriptEnded) << "the pass was still waiting\n" << o.last;
  EXPECT_EQ(o.errorScreens, 0) << o.screens.back();
  ASSERT_FALSE(o.screens.empty());
  // The first key met the menu: its help rows stand on the screen.
  EXPECT_NE(Row(o.screens.front(), 22).find_first_not_of(' '), std::string::npos) << o.screens.front();

  std::string now = ReadBytes(d.On("MENU.LB"));
  ASSERT_EQ(now.size(), c.bytes.size());
  if (HasRecordLine(c.bytes)) EXPECT_EQ(now.substr(12), c.bytes.substr(12)) << "beyond the record";
  else EXPECT_EQ(now, c.bytes) << "a library without a record line was written to";

  std::vector<std::string> want = {"a/", "a/MENU.LB", "a/TMP/", "a/TMP/QK$.BAT", "a/TMP/QK.BAT", "cwd/"};
  EXPECT_EQ(Tree(d.tree.root), want);
}

// The three rewrites over each file: the old file survives whole as the
// backup, and the pass ends through the rewrite or one of the program's
// messages.
TEST_P(Corpus, RewritesKeepTheOldFileAsTheBackup) {
  const corpus::Case& c = GetParam();
  auto p = std::make_unique<Program>();
  const struct {
    const char* name;
    const char* script;
  } rewrites[] = {
      {"customise", "key BS\nkey KP1\nkey DOWN\nkey RIGHT\nkey KP2\nkey DOWN\nkey KP=\nkey RETURN\n"},
      {"renumber", "key CLR\n"},
      {"page load", "shift down\nkey /\nshift up\n"},
  };
  for (const auto& r : rewrites) {
    SCOPED_TRACE(r.name);
    Drive d;
    WriteBytes(d.On("MENU.LB"), c.bytes);
    // The page file of the first page's section under every name the
    // corpus gives it.
    for (const char* name : {"TOOLS.LB", "P3.LB", "PG0001.LB", "SIZED.LB"})
      WriteBytes(d.On(name), Lib({"*TOOLS", "/001    loaded", "ECHO loaded"}));
    PassSetup s;
    s.env = d.Env();
    s.cwd = d.cwd;
    s.script = std::string(r.script) + "key ESC\nkey ESC\nkey ESC\n";
    Outcome o = RunInProcess(*p, s);
    EXPECT_TRUE(o.code == 0 || o.code == 1) << o.last;
    if (c.name == "base") {
      EXPECT_EQ(o.code, 0) << "the well-formed library is rewritten\n" << o.last;
    }
    EXPECT_FALSE(o.scriptEnded) << o.last;
    EXPECT_EQ(o.unnamedErrors, 0) << o.screens.back();
    if (o.code == 0) {
      EXPECT_EQ(ReadBytes(d.On("MENU.BAK")), c.bytes) << "the backup is not the old file";
      EXPECT_TRUE(Exists(d.On("MENU.LB")));
      // The restarted menu takes the rewritten file.
      PassSetup next = s;
      next.script = "key ESC\n";
      Outcome again = RunInProcess(*p, next);
      EXPECT_EQ(again.code, 1) << again.last;
      EXPECT_EQ(again.errorScreens, 0) << again.screens.back();
    } else if (!Exists(d.On("MENU.BAK"))) {
      std::string now = ReadBytes(d.On("MENU.LB"));
      ASSERT_EQ(now.size(), c.bytes.size());
      if (HasRecordLine(c.bytes)) {
        EXPECT_EQ(now.substr(12), c.bytes.substr(12));
      }
    }
  }
}

// Pass after pass over the same file, as the launcher loop makes them:
// runs, page changes, views and quits in turn never change a byte of the
// library beyond its record, and the record stays one the next pass reads.
TEST_P(Corpus, ManyPassesLeaveTheLibraryAsItWas) {
  const corpus::Case& c = GetParam();
  auto p = std::make_unique<Program>();
  Drive d;
  WriteBytes(d.On("MENU.LB"), c.bytes);
  const char* scripts[] = {
      "key F3\nkey DOWN\nkey DOWN\nkey RETURN\ntype x\nkey RETURN\n",
      "key RIGHT\nkey UP\nkey ESC\n",
      "key SPACE\nkey SPACE\nkey RETURN\nkey RETURN\nkey ESC\n",
      "key F10\nkey DOWN 19\nkey DOWN\nkey ESC\n",
      "key LEFT\nkey RETURN\ntype a b\nkey RETURN\n",
  };
  for (int pass = 0; pass < 20; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    PassSetup s;
    s.env = d.Env();
    s.cwd = d.cwd;
    s.script = std::string(scripts[pass % 5]) + "key ESC\nkey ESC\nkey ESC\n";
    Outcome o = RunInProcess(*p, s);
    EXPECT_TRUE(o.code == 0 || o.code == 1) << o.last;
    EXPECT_FALSE(o.scriptEnded) << o.last;
    EXPECT_EQ(o.unnamedErrors, 0) << o.screens.back();
    std::string now = ReadBytes(d.On("MENU.LB"));
    ASSERT_EQ(now.size(), c.bytes.size());
    if (!HasRecordLine(c.bytes)) {
      ASSERT_EQ(now, c.bytes);
      continue;
    }
    ASSERT_EQ(now.substr(12), c.bytes.substr(12));
    for (int i = 0; i < 12; ++i) {
      char b = now[static_cast<size_t>(i)];
      EXPECT_TRUE((b >= '0' && b <= '9') || (i >= 4 && b >= 'A' && b <= 'F')) << "record " << now.substr(0, 12);
    }
  }
  std::vector<std::string> want = {"a/", "a/MENU.LB", "a/TMP/", "a/TMP/QK$.BAT", "a/TMP/QK.BAT", "cwd/"};
  EXPECT_EQ(Tree(d.tree.root), want) << "a temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(corpus::Cases()),
                         [](const ::testing::TestParamInfo<corpus::Case>& i) { return i.param.name; });

// Items whose labels are paths, devices or the program's own files: running
// each one, and exporting it from the contents view, writes nothing outside
// the batch directory and the current directory, and every refusal is one
// of the program's messages.
TEST(CorpusPathLabels, RunAndExportStayInTheirFolders) {
  std::string lib;
  for (const auto& c : corpus::Cases())
    if (c.name == "path_labels") lib = c.bytes;
  ASSERT_FALSE(lib.empty());
  auto p = std::make_unique<Program>();
  for (int item = 0; item < 20; ++item) {
    for (bool exportIt : {false, true}) {
      SCOPED_TRACE("item " + std::to_string(item) + (exportIt ? " exported" : " run"));
      Drive d;
      WriteBytes(d.On("MENU.LB"), lib);
      PassSetup s;
      s.env = d.Env();
      s.cwd = d.cwd;
      s.script = "key F1\n";
      for (int i = 0; i < item; ++i) s.script += "key DOWN\n";
      s.script += exportIt ? "key SPACE\nkey B\nkey SPACE\nkey SPACE\nkey ESC\n" : "key RETURN\n";
      s.script += "key ESC\nkey ESC\nkey ESC\n";
      Outcome o = RunInProcess(*p, s);
      EXPECT_TRUE(o.code == 0 || o.code == 1) << o.last;
      EXPECT_FALSE(o.scriptEnded) << o.last;
      EXPECT_EQ(o.unnamedErrors, 0) << o.screens.back();
      EXPECT_EQ(ReadBytes(d.On("MENU.LB")).substr(12), lib.substr(12));
      for (const std::string& f : Tree(d.tree.root)) {
        bool fine = f == "a/" || f == "a/MENU.LB" || f == "a/TMP/" || f == "a/TMP/QK.BAT" ||
                    f == "a/TMP/QK$.BAT" || f == "cwd/" || (exportIt && f.rfind("cwd/", 0) == 0 &&
                                                           f.find('/', 4) == std::string::npos);
        EXPECT_TRUE(fine) << "a file where none belongs: " << f;
      }
    }
  }
}

}  // namespace
}  // namespace qk::rel

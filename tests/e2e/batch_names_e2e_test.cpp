// Names are data, through the real qk and qk_exe: a page name, the library
// path and the batch folder reach the shell as one word each, whatever
// they hold; the host's UTF-8 becomes the program's Shift-JIS and the
// shell's UTF-8 again.
#include "tests/support/batch_fixture.h"
#include "tests/support/shell.h"

namespace qk::test {
namespace {

class BatchNames : public QkFixture {
 protected:
  void SetUp() override {
    QkFixture::SetUp();
    mkdir((drive + "/TMP").c_str(), 0755);
    mkdir((root + "/bin").c_str(), 0755);
    env["QKTMP"] = "A:\\TMP\\";
    env["QKDISPLAY"] = "headless";
    env["QKCLOCK"] = "2026-01-02T03:04:05";
    env["QKSNAP"] = root;
    env.erase("QK_EXE_OVERRIDE");
    // An `id` of our own first on the PATH: it leaves a mark if it ever runs.
    WriteAll(root + "/bin/id", "#!/bin/sh\ntouch \"$QKDRIVE_A/ID_RAN\"\n");
    chmod((root + "/bin/id").c_str(), 0755);
    env["PATH"] = root + "/bin:/usr/local/bin:/usr/bin:/bin";
  }

  // The library at `rel` below drive A (UTF-8 lines), then the loop with
  // the event script.
  QkRun Loop(const std::string& rel, const std::string& lines, const std::string& events) {
    WriteAll(drive + "/" + rel, Dos(lines) + "\x1a");
    return QkWithEvents(events);
  }

  // Page 1 of a library whose section P1 is named `page`: 200 items, then
  // the editor item, which records the words it is given, one a line.
  static std::string PagedLibrary(const std::string& page) {
    std::string s = "010100000000\n*P0\n*" + page + "\n";
    for (int i = 1; i <= 200; ++i) {
      char item[32];
      snprintf(item, sizeof item, "/%03d    item %d\n", i % 1000, i);
      s += item;
    }
    return s + "/ED     editor\nprintf '[%%s]\\n' >A:\\WORDS.TXT %QKLIB% +0\n";
  }
};

TEST_F(BatchNames, APageNameWithShellCharactersRunsNothing) {
  WriteAll(drive + "/;id;.LB", "*;id;\r\n\x1a");
  QkRun r = Loop("MENU.LB", PagedLibrary(";id;"), "key /\nkey esc\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(Exists(drive + "/ID_RAN")) << "the page name ran as a command";
  // The editor got the library, the line and the page file, one word each.
  EXPECT_EQ(ReadAll(drive + "/WORDS.TXT"), "[" + drive + "/MENU.LB]\n[+00004]\n[" + drive + "/;id;.LB]\n");
}

// The batch folder and the library in folders whose names the shell would
// take apart; %QKTMP% and %QKLIB% are still one word each.
TEST_F(BatchNames, PathValuesStayOneWordInEveryQuoting) {
  mkdir((drive + "/a b;c").c_str(), 0755);
  env["QKLIB"] = "A:\\a b;c\\MENU.LB";
  std::string lib = "010100000000\n/001    words\n"
                    "printf '[%%s]\\n' %QKLIB% \"%QKTMP%\" x%QKLIB% >A:\\WORDS.TXT\n";
  QkRun r = Loop("a b;c/MENU.LB", lib, "key return\nkey esc\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string lb = drive + "/a b;c/MENU.LB";
  EXPECT_EQ(ReadAll(drive + "/WORDS.TXT"), "[" + lb + "]\n[" + drive + "/TMP]\n[x" + lb + "]\n");
}

// Drive A's folder under names the shell would run or split, in every
// shell context a line puts a path in: the library path (%QKLIB%), the
// batch folder (%QKTMP%) and a DOS path written in the line reach the
// command as exactly one word, and nothing in the names runs.
TEST_F(BatchNames, PathNamesAreDataInEveryShellContext) {
  const std::vector<std::string> names = {"dir;touch M1;", "dir\"$(touch M2)\"", "dir'$(touch M3)'",
                                          "dir`touch M4`",  "a b",                "a'b",
                                          "a\"b",           "a\\",                "$HOME",
                                          "a\nb"};
  // Each line hands `probe` its form's number and then the words it got.
  const std::vector<std::pair<std::string, std::string>> forms = {
      {"probe 1 %QKLIB%", "@L"},
      {"probe 2 \"%QKLIB%\"", "@L"},
      {"probe 3 '%QKLIB%'", "@L"},
      {"probe 4 \"$(printf %%s %QKLIB%)\"", "@L"},
      {"probe 5 \"$(printf %%s \"%QKLIB%\")\"", "@L"},
      {"probe 6 \"$(printf %%s '%QKLIB%')\"", "@L"},
      {"probe 7 \"`printf %%s %QKLIB%`\"", "@L"},
      {"probe 8 \"`printf %%s \"%QKLIB%\"`\"", "@L"},
      {"probe 9 ${UNSET:-%QKLIB%}", "@L"},
      {"probe 10 \"${UNSET:-%QKLIB%}\"", "@L"},
      {"probe 11 x%QKLIB%y", "x@Ly"},
      {"probe 12 A:\\MENU.LB", "@L"},
      {"probe 13 \"%QKTMP%\" '%QKTMP%QK.BAT'", "@T][@T/QK.BAT"},
      {"X=%QKLIB%; probe 14 \"$X\"", "@L"},
      {"probe 15 \"$(printf %%s \"$(printf %%s %QKLIB%)\")\"", "@L"},
      {"probe 16 \"$(cat <%QKLIB% >/dev/null; printf %%s %QKLIB%)\"", "@L"},
      {"probe 17 '\\'%QKLIB%", "\\@L"},
      {"probe 18 \"\\%QKLIB%\"", "\\@L"},
      {"probe 19 \\%QKLIB%", "@L"},
  };
  WriteAll(root + "/bin/probe",
           "#!/bin/sh\nn=$1; shift; for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$PROBE_OUT/$n\"\n");
  chmod((root + "/bin/probe").c_str(), 0755);
  mkdir((root + "/out").c_str(), 0755);
  env["PROBE_OUT"] = root + "/out";
  std::string lib = "010100000000\n/001    forms\n";
  for (const auto& f : forms) lib += f.first + "\n";
  int n = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE("drive A is \"" + name + "\"");
    std::string a = root + "/names" + std::to_string(++n) + "/" + name;
    ASSERT_EQ(system(("mkdir -p " + ShellQuote(a + "/TMP")).c_str()), 0);
    env["QKDRIVE_A"] = a;
    WriteAll(a + "/MENU.LB", Dos(lib) + "\x1a");
    QkRun r = QkWithEvents("key return\nkey esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (size_t k = 0; k < forms.size(); ++k) {
      std::string want = forms[k].second;
      for (size_t at; (at = want.find("@L")) != std::string::npos;) want.replace(at, 2, a + "/MENU.LB");
      for (size_t at; (at = want.find("@T")) != std::string::npos;) want.replace(at, 2, a + "/TMP");
      EXPECT_EQ(ReadAll(root + "/out/" + std::to_string(k + 1)), "[" + want + "]") << forms[k].first;
      unlink((root + "/out/" + std::to_string(k + 1)).c_str());
    }
    for (const char* mark : {"M1", "M2", "M3", "M4"}) EXPECT_FALSE(Exists(drive + "/" + mark)) << mark << " ran";
  }
}

TEST_F(BatchNames, Utf8LibraryPathOpensAndTheShellGetsUtf8Again) {
  mkdir((drive + "/表").c_str(), 0755);
  env["QKLIB"] = "A:\\表\\MENU.LB";
  std::string lib = "010100000000\n/001    名前\nprintenv QKLIB >A:\\ENV.TXT\n";
  QkRun r = Loop("表/MENU.LB", lib, "snap menu\nkey return\nkey esc\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadAll(root + "/menu.txt").find("A:\\表\\MENU.LB"), std::string::npos) << ReadAll(root + "/menu.txt");
  EXPECT_EQ(ReadAll(drive + "/ENV.TXT"), "A:\\表\\MENU.LB\n");
}

TEST_F(BatchNames, ValuesShiftJisCannotHoldAreRefused) {
  struct Case {
    const char* what;
    std::string name, value;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"library variable", "QKLIB", "A:\\€\\MENU.LB", {}, "qk: QKLIB: the value is not UTF-8 text that Shift-JIS can hold\n"},
      {"selector variable", "QK_X", "A:\\M\xfc.LB", {"X"}, "qk: QK_X: the value is not UTF-8 text that Shift-JIS can hold\n"},
      {"argument", "", "", {"A:\\Müller.LB"}, "qk: A:\\Müller.LB: the argument is not UTF-8 text that Shift-JIS can hold\n"},
  };
  for (const Case& c : cases) {
    auto saved = env;
    if (!c.name.empty()) env[c.name] = c.value;
    QkRun r = Qk(c.args);
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.err, c.line) << c.what;
    EXPECT_FALSE(Exists(drive + "/TMP/QK.BAT")) << c.what << ": the program ran";
    env = saved;
  }
}

}  // namespace
}  // namespace qk::test

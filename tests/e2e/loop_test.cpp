// The launcher loop through qk: the first start without QK.BAT, the rewrite
// of QK.BAT while it runs, parameters on line 4, the end of the loop, and a
// new account with nothing configured. A small script stands in for the
// menu program; it writes the batch files the way the menu writes them.
#include <algorithm>
#include <filesystem>

#include "batch/batch.h"
#include "tests/support/batch_fixture.h"
#include "tests/support/temp_dir.h"

namespace qk::test {
namespace {

class Loop : public QkFixture {
 protected:
  // The whole loop with the real menu program, shown headless: the library
  // (lines joined by LF as Bat writes them, then the end mark) and the event
  // script, one descriptor that every pass inherits and reads on from.
  QkRun RealMenuLoop(const std::string& library, const std::string& events) {
    mkdir((drive + "/TMP").c_str(), 0755);
    env["QKTMP"] = "A:\\TMP\\";
    env["QKLIB"] = "A:\\MENU.LB";
    env["QKDISPLAY"] = "headless";
    env.erase("QK_EXE_OVERRIDE");
    Bat("MENU.LB", library);
    WriteAll(drive + "/MENU.LB", ReadAll(drive + "/MENU.LB") + "\x1a");
    return QkWithEvents(events);
  }
};

// Pass 1 runs an item, pass 2 an item with parameters typed, pass 3 quits.
constexpr const char* kThreePasses = R"(d="$QKDRIVE_A/TMP"
n=$(cat "$d/count" 2>/dev/null || echo 0); n=$((n + 1)); echo $n > "$d/count"
echo "pass $n args[$*] QKLIB[$QKLIB]" >> "$d/log"
printf 'ECHO OFF\r\nCLS\r\nQK_EXE %%1\r\n%%QKTMP%%QK$ \r\n' > "$d/QK.BAT"
case $n in
1) printf 'ECHO OFF\r\nCLS\r\nSET QKLIB=A:\\MENU.LB\r\nECHO item one\r\n%%QKTMP%%QK\r\n' > "$d/QK\$.BAT";;
2) printf 'ECHO OFF\r\nCLS\r\nQK_EXE %%1\r\n%%QKTMP%%QK$ A:\\DOC B\r\n' > "$d/QK.BAT"
   printf 'ECHO [%%1] [%%2]\r\n%%QKTMP%%QK\r\n' > "$d/QK\$.BAT";;
*) printf 'CLS\r\nSET QKLIB=A:\\MENU.LB\r\n' > "$d/QK\$.BAT"; exit 1;;
esac
)";

TEST_F(Loop, FirstStartRunsTheProgramThenLineFour) {
  mkdir((drive + "/TMP").c_str(), 0755);
  env["QKTMP"] = "A:\\TMP\\";
  env["QKLIB"] = "A:\\FIRST.LB";
  FakeExe(kThreePasses);
  QkRun r = Qk({"A:\\OTHER.LB"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "item one\n[A:\\DOC] [B]\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadAll(drive + "/TMP/log"),
            "pass 1 args[A:\\OTHER.LB] QKLIB[A:\\FIRST.LB]\n"
            "pass 2 args[] QKLIB[A:\\MENU.LB]\n"
            "pass 3 args[] QKLIB[A:\\MENU.LB]\n");
}

TEST_F(Loop, ExistingLauncherRunsFromItsFirstLine) {
  mkdir((drive + "/TMP").c_str(), 0755);
  env["QKTMP"] = "A:\\TMP\\";
  FakeExe(kThreePasses);
  // As an earlier pass left it, with parameters on line 4 that the
  // program's start-up replaces before line 4 is read.
  WriteAll(drive + "/TMP/QK.BAT", "ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n%QKTMP%QK$ stale words\r\n");
  env["QK_X"] = "A:\\MENU.LB";  // a selector whose library is named
  QkRun r = Qk({"x"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The launcher's ECHO OFF is not echoed: no stray prompt line.
  EXPECT_EQ(r.out, "item one\n[A:\\DOC] [B]\n");
  EXPECT_EQ(ReadAll(drive + "/TMP/log").substr(0, 25), "pass 1 args[x] QKLIB[A:\\M");
}

TEST_F(Loop, ProgramThatWritesNoLauncher) {
  FakeExe("exit 1\n");
  QkRun r = Qk();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("Batch file missing"), std::string::npos) << r.err;
  env["QK_EXE_OVERRIDE"] = root + "/no_such_program";
  r = Qk();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("cannot start the menu program"), std::string::npos) << r.err;
}

// Records what the program was started with; ends the loop at once.
// With QKTMP unset the batch folder is the loop's own, on drive Z.
constexpr const char* kRecordAndQuit = R"(d=$(dirname "$0")
echo "A[$QKDRIVE_A] T[$QKTMP] L[$QKLIB] args[$*]" >> "$d/seen"
t=${QKDRIVE_Z:-$QKDRIVE_A/TMP}
printf 'ECHO OFF\r\nCLS\r\nQK_EXE %%1\r\n%%QKTMP%%QK$ \r\n' > "$t/QK.BAT"
printf 'CLS\r\nSET QKLIB=%%QKLIB%%\r\n' > "$t/QK\$.BAT"
)";

TEST_F(Loop, NewAccountGetsDriveLibraryAndSettingsOnce) {
  env.erase("QKDRIVE_A");
  env.erase("QKTMP");
  env.erase("QKLIB");
  FakeExe(kRecordAndQuit);
  std::string home = root + "/home/.local/share/qk";
  QkRun r = Qk();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(root + "/seen"), "A[" + home + "] T[Z:\\] L[A:\\MENU.LB] args[]\n");
  std::string starter(32768, '\0');
  starter.resize(StarterLibrary(reinterpret_cast<uint8_t*>(starter.data()), starter.size()));
  EXPECT_EQ(ReadAll(home + "/MENU.LB"), starter);

  // The user's own changes are kept on the next start.
  WriteAll(home + "/MENU.LB", "edited by the user");
  r = Qk({"A:\\MENU.LB"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(home + "/MENU.LB"), "edited by the user");
}

TEST_F(Loop, NewAccountKeepsWhatIsSet) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> set;
    std::string seen;     // what the program sees
    std::string library;  // where the starter library is written, "" for none
  } cases[] = {
      {"XDG_DATA_HOME", {{"XDG_DATA_HOME", "@/xdg"}}, "A[@/xdg/qk] T[Z:\\] L[A:\\MENU.LB]",
       "@/xdg/qk/MENU.LB"},
      {"relative XDG_DATA_HOME is ignored", {{"XDG_DATA_HOME", "xdg"}},
       "A[@/home/.local/share/qk] T[Z:\\] L[A:\\MENU.LB]", "@/home/.local/share/qk/MENU.LB"},
      {"QKTMP and QKLIB", {{"QKTMP", "A:\\TMP\\"}, {"QKLIB", "A:\\OWN.LB"}},
       "A[@/home/.local/share/qk] T[A:\\TMP\\] L[A:\\OWN.LB]", "@/home/.local/share/qk/MENU.LB"},
      {"QKDRIVE_A", {{"QKDRIVE_A", "@/A"}}, "A[@/A] T[Z:\\] L[A:\\MENU.LB]", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env.erase("QKDRIVE_A");
    env.erase("QKTMP");
    env.erase("QKLIB");
    env.erase("XDG_DATA_HOME");
    for (auto [k, v] : c.set) {
      if (v[0] == '@') v = root + v.substr(1);
      env[k] = v;
    }
    std::string seen = c.seen;
    for (size_t at; (at = seen.find('@')) != std::string::npos;) seen.replace(at, 1, root);
    // The per-user folder may exist already with its TMP; a preset QKTMP
    // names a folder the user made.
    if (c.set.count("QKTMP")) {
      std::string home = root + "/home/.local/share/qk/TMP";
      ASSERT_EQ(system(("mkdir -p '" + home + "'").c_str()), 0);
    }
    FakeExe(kRecordAndQuit);
    unlink((root + "/seen").c_str());
    QkRun r = Qk();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(root + "/seen"), seen + " args[]\n");
    if (!c.library.empty()) {
      std::string lib = c.library;
      lib.replace(0, 1, root);
      EXPECT_TRUE(Exists(lib)) << lib;
    } else {
      EXPECT_FALSE(Exists(drive + "/MENU.LB")) << "a configured drive A gets no library";
    }
    for (const char* d : {"/home/.local", "/xdg", "/A/TMP"}) std::filesystem::remove_all(root + d);
  }
}

TEST_F(Loop, NewAccountWithoutAPlaceForDriveA) {
  env.erase("QKDRIVE_A");
  env.erase("XDG_DATA_HOME");
  WriteAll(root + "/home/.local", "a file where the folder should be");
  FakeExe(kRecordAndQuit);
  QkRun r = Qk();
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(Exists(root + "/seen"));
  EXPECT_NE(r.err.find(root + "/home/.local/share/qk"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
}

TEST_F(Loop, RealMenuRunsAnItemAndComesBack) {
  QkRun r = RealMenuLoop(
      "010100000000\n*P0\n*P1\n/001    one\nECHO ran one\n/002    two\nECHO ran two\n",
      "key DOWN\nkey RETURN\nkey ESC\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ran two"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ran one"), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(drive + "/TMP/QK$.BAT"), "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n");
  EXPECT_EQ(ReadAll(drive + "/MENU.LB").substr(0, 4), "0102") << "the resume record";
}

TEST_F(Loop, TheMenuComesBackAfterEachItemAndTakesParameters) {
  // Three passes: run item 1, run item 2 with a typed parameter (its second
  // line fails), then ESC.
  QkRun r = RealMenuLoop(
      "0101014000C8\n*P0\n*P1\n/001    write\nECHO hello > A:\\OUT.TXT\n"
      "/002    arg\necho %1 > A:\\ARG.TXT\nnosuchcommand-qk\n",
      "key RETURN\nkey DOWN\nkey RETURN\ntype WORLD\nkey RETURN\nkey ESC\n");
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(ReadAll(drive + "/OUT.TXT"), "hello\n") << r.out << r.err;
  EXPECT_EQ(ReadAll(drive + "/ARG.TXT"), "WORLD\n");
  EXPECT_EQ(ReadAll(drive + "/TMP/QK$.BAT"), "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n");
  EXPECT_EQ(ReadAll(drive + "/MENU.LB").substr(0, 4), "0102") << "the resume record";
}

TEST_F(Loop, ARewriteBringsTheMenuBackOnTheNewLibrary) {
  // CLR renumbers and restarts; the next pass runs the item by its new label.
  QkRun r = RealMenuLoop(
      "0101014000C8\n*P0\n*P1\n/AAA    one\necho one > A:\\ONE.TXT\n/BBB    two\n",
      "key CLR\nkey RETURN\nkey ESC\n");
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(ReadAll(drive + "/MENU.LB").find("/001    one"), std::string::npos);
  EXPECT_NE(ReadAll(drive + "/MENU.BAK").find("/AAA    one"), std::string::npos);
  EXPECT_EQ(ReadAll(drive + "/ONE.TXT"), "one\n");
  EXPECT_EQ(ReadAll(drive + "/TMP/QK$.BAT"), "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n");
}

}  // namespace
}  // namespace qk::test

// The loop's host rules through the real qk and qk_exe, headless: loops
// side by side, passes that do not end as the program ends, the batch
// folder's DOS forms, the launcher's longest line, the end batch's retry,
// the error end's line and exit code, host paths as the library argument.
#include <dirent.h>

#include <algorithm>

#include "tests/support/batch_fixture.h"

namespace qk::test {
namespace {

class LoopHost : public QkFixture {
 protected:
  void SetUp() override {
    QkFixture::SetUp();
    env["QKDISPLAY"] = "headless";
    env.erase("QK_EXE_OVERRIDE");
  }

  // The library (UTF-8 lines, LF) on drive A, with its end mark.
  void Menu(const std::string& lines, const std::string& name = "MENU.LB") {
    Bat(name, lines);
    WriteAll(drive + "/" + name, ReadAll(drive + "/" + name) + "\x1a");
  }

  // The event script on a descriptor every pass inherits; the caller
  // closes it once the loop has ended.
  int Events(const std::string& events, const std::string& tag = "") {
    std::string path = root + "/events" + tag;
    WriteAll(path, events);
    int fd = open(path.c_str(), O_RDONLY);  // inherited, not close-on-exec
    env["QKINPUT"] = std::to_string(fd);
    return fd;
  }

  QkRun Loop(const std::string& events, const std::vector<std::string>& args = {}, const std::string& cwd = "") {
    int fd = Events(events);
    QkRun r = Qk(args, cwd);
    close(fd);
    return r;
  }

  // Names in a folder that begin with `prefix`.
  std::vector<std::string> Entries(const std::string& dir, const std::string& prefix = "") {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind(prefix, 0) == 0 && e->d_name[0] != '.') out.push_back(e->d_name);
      closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

constexpr const char* kEndBatch = "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n";
// A body line that holds its item until the test creates A:\GO.
constexpr const char* kWaitForGo = "until [ -e A:\\GO ]; do sleep 0.02; done\n";

// Two loops on one account with the default set-up (no QKTMP): while the
// first loop's item sleeps, the second runs an item of its own and ends.
// Each reads on in its own run batch only.
TEST_F(LoopHost, TwoLoopsSideBySideRunOnlyTheirOwnItems) {
  env.erase("QKTMP");
  Menu("0101014000C8\n*P0\n*P1\n/001    slow\necho %WHO% one >> A:\\LOG.TXT\n" + std::string(kWaitForGo) +
       "echo %WHO% two >> A:\\LOG.TXT\n/002    fast\necho %WHO% fast >> A:\\LOG.TXT\n");
  env["WHO"] = "first";
  int fd1 = Events("key RETURN\nkey ESC\n", "1");
  pid_t first = Start({}, "", "1");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ReadAll(drive + "/LOG.TXT").empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  env["WHO"] = "second";
  int fd2 = Events("key DOWN\nkey RETURN\nkey ESC\n", "2");
  QkRun two = Wait(Start({}, "", "2"), 30, "2");
  WriteAll(drive + "/GO", "");
  QkRun one = Wait(first, 30, "1");
  close(fd1);
  close(fd2);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(one.err + two.err, "");
  EXPECT_EQ(ReadAll(drive + "/LOG.TXT"), "first one\nsecond fast\nfirst two\n");
  // Each loop's folder is gone with it.
  EXPECT_EQ(Entries(root + "/qk-" + std::to_string(getuid())), std::vector<std::string>{});
  EXPECT_FALSE(Exists(drive + "/QK$.BAT")) << "the batch files were the loops' own";
}

// A loop on the user's QKTMP holds it: a second loop there is refused.
TEST_F(LoopHost, ASecondLoopOnTheSameBatchFolderIsRefused) {
  mkdir((drive + "/TMP").c_str(), 0755);
  env["QKTMP"] = "A:\\TMP\\";
  Menu("0101014000C8\n*P0\n*P1\n/001    slow\ntouch A:\\STARTED\n" + std::string(kWaitForGo));
  int fd = Events("key RETURN\nkey ESC\n", "1");
  pid_t first = Start({}, "", "1");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Exists(drive + "/STARTED") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  QkRun second = Wait(Start({}, "", "2"), 30, "2");
  WriteAll(drive + "/GO", "");
  QkRun one = Wait(first, 30, "1");
  close(fd);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "qk: QKTMP=A:\\TMP\\ (" + drive +
                            "/TMP): the batch folder is in use by another qk loop (unset QKTMP for a folder "
                            "of this loop's own)\n");
  EXPECT_EQ(second.out, "");
}

// A pass that cannot open its display, one killed at its start and one that
// cannot be started at all stop the loop: the item that ran before is not
// run again from the run batch that is still on disk.
TEST_F(LoopHost, APassThatDidNotEndAsTheProgramEndsStopsTheLoop) {
  Menu("0101014000C8\n*P0\n*P1\n/001    once\necho ran >> A:\\LOG.TXT\nSET NEXT=1\n");
  // The second start of the menu program meets what the item set up.
  WriteAll(root + "/menu", "#!/bin/sh\n[ -n \"$NEXT\" ] && eval \"$SECOND\"\nexec " QK_EXE_PATH " \"$@\"\n");
  chmod((root + "/menu").c_str(), 0755);
  env["QK_EXE_OVERRIDE"] = root + "/menu";
  struct Case {
    const char* name;
    const char* second;  // shell text run at the second start
    std::string message;
  } cases[] = {
      {"no display", "export QKDISPLAY=window; unset DISPLAY WAYLAND_DISPLAY",
       "the menu program ended with exit code 2; the loop stops"},
      {"killed at start", "kill -KILL $$", "the menu program was killed by signal 9 (KILL); the loop stops"},
      {"not started", "exec /nonexistent/qk_exe", "the menu program ended with exit code 127; the loop stops"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((drive + "/LOG.TXT").c_str());
    env["SECOND"] = c.second;
    QkRun r = Loop("key RETURN\nkey ESC\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadAll(drive + "/LOG.TXT"), "ran\n");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Count(r.err, c.message), 1u) << r.err;
  }
  // qk_exe itself missing: the loop does not start.
  env["QK_EXE_OVERRIDE"] = root + "/no_such_program";
  QkRun r = Loop("key ESC\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot start the menu program (No such file or directory); the loop stops"),
            std::string::npos)
      << r.err;
}

// Empty, root-relative, drive-relative and drive-qualified values of QKTMP
// name one folder to both programs: the loop runs its item and ends.
TEST_F(LoopHost, EveryFormOfQktmpGivesBothProgramsTheSameFolder) {
  mkdir((drive + "/TMP").c_str(), 0755);
  Menu("0101014000C8\n*P0\n*P1\n/001    item\necho ran >> A:\\LOG.TXT\n");
  struct Case {
    const char* qktmp;
    std::string folder;  // where QK.BAT and QK$.BAT are
  } cases[] = {
      {"", ""}, {"\\TMP\\", "/TMP"}, {"A:TMP\\", "/TMP"}, {"a:\\tmp\\", "/TMP"}, {"TMP\\", "/TMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("QKTMP=") + c.qktmp);
    for (const char* f : {"/QK.BAT", "/QK$.BAT", "/TMP/QK.BAT", "/TMP/QK$.BAT", "/LOG.TXT"})
      unlink((drive + f).c_str());
    env["QKTMP"] = c.qktmp;
    QkRun r = Loop("key RETURN\nkey ESC\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadAll(drive + "/LOG.TXT"), "ran\n");
    EXPECT_EQ(ReadAll(drive + c.folder + "/QK$.BAT"), kEndBatch);
    EXPECT_TRUE(Exists(drive + c.folder + "/QK.BAT"));
  }
}

// The parameter prompt takes 127 bytes; the launcher's line 4 then holds
// 138, and the whole text reaches the command.
TEST_F(LoopHost, A127ByteParameterReachesItsCommand) {
  Menu("0101014000C8\n*P0\n*P1\n/001    param\nprintf '%%s|%%s' %1 %2 > A:\\P.TXT\n");
  std::string word(120, 'x');
  QkRun r = Loop("key RETURN\ntype " + word + " yyyyyy\nkey RETURN\nkey ESC\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadAll(drive + "/P.TXT"), word + "|yyyyyy");
  // Other batch files keep the limit of 127 characters a line.
  Bat("LONG.BAT", "ECHO " + std::string(123, 'z') + "\nECHO after\n");
  Menu("0101014000C8\n*P0\n*P1\n/001    long\nA:\\LONG.BAT\n");
  r = Loop("key RETURN\n");
  EXPECT_NE(r.err.find("LONG.BAT: Line too long"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("after"), std::string::npos) << r.out;
}

// The end variant cannot be written (a folder stands where QK$.BAT goes):
// other keys retry, ESC gives up, and qk stops the loop saying why.
TEST_F(LoopHost, EscLeavesTheEndBatchRetryAndTheLoopStops) {
  Menu("0101014000C8\n*P0\n*P1\n/001    item\n");
  mkdir((drive + "/QK$.BAT").c_str(), 0755);
  QkRun r = Loop("key ESC\nkey SPACE\nkey SPACE\nkey ESC\n", {"A:\\MENU.LB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "qk_exe: QK$.BAT が作成できません: A:\\QK$.BAT (" + drive +
                       "/QK$.BAT)\n"
                       "qk: " QK_EXE_PATH ": the menu program could not write QK$.BAT in the batch folder and ESC "
                       "gave up; the loop stops\n");
  EXPECT_EQ(ReadAll(drive + "/MENU.LB").substr(0, 4), "0101");
}

// An error end says on stderr which file it concerns, and qk exits 1; ESC
// on the menu ends the loop with 0.
TEST_F(LoopHost, AnErrorEndPrintsItsLineAndTheLoopExitsOne) {
  env["QKLIB"] = "A:\\NOSUCH.LB";
  QkRun r = Loop("key SPACE\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "qk_exe: ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません: A:\\NOSUCH.LB (" + drive + "/NOSUCH.LB)\n");
  EXPECT_EQ(ReadAll(drive + "/QK$.BAT"), "CLS\r\nSET QKLIB=A:\\NOSUCH.LB\r\n");
  // Values the program refuses are named too.
  env["QKLIB"] = "A:\\" + std::string(40, 'L') + ".LB";
  r = Loop("key SPACE\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "qk_exe: ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません (the library's path has more than 39 characters or a control "
                   "character)\n");
  env["QKLIB"] = "A:\\MENU.LB";
  mkdir((drive + "/ABCDEFGHIJKLMNOPQRSTUVWXYZ").c_str(), 0755);
  env["QKTMP"] = "A:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ\\";
  r = Loop("key SPACE\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("qk_exe: CREATE ERROR !! (QKTMP has more than 27 characters or a control character)\n"),
            std::string::npos)
      << r.err;
  env["QKTMP"] = "A:\\";
  Menu("0101014000C8\n*P0\n*P1\n/001    item\n");
  r = Loop("key ESC\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// A host path names the library in the argument, in QKLIB and in QK_x
// alike (a DOS path in either keeps its meaning): its folder gets a drive
// letter of its own, unless a mapped drive holds it already.
TEST_F(LoopHost, AHostPathOpensThatLibrary) {
  std::string menus = root + "/my menus";
  mkdir(menus.c_str(), 0755);
  mkdir((drive + "/Sub").c_str(), 0755);
  std::string lib = Dos("0101014000C8\n*P0\n*P1\n/001    item\n") + "\x1a";
  WriteAll(menus + "/My.lb", lib);
  WriteAll(drive + "/Sub/Own.LB", lib);
  WriteAll(root + "/home/Home.LB", lib);
  struct Case {
    std::vector<std::string> args;
    std::string cwd;
    std::map<std::string, std::string> vars;
    std::string dos;  // the library as the menu program took it
  } cases[] = {
      {{"./My.lb"}, menus, {}, "Z:\\MY.LB"},
      {{menus + "/My.lb"}, drive, {}, "Z:\\MY.LB"},
      {{"Sub/Own.LB"}, drive, {}, "A:\\SUB\\OWN.LB"},
      {{"../A/Sub/Own.LB"}, menus, {}, "A:\\SUB\\OWN.LB"},
      {{}, menus, {{"QKLIB", "./My.lb"}}, "Z:\\MY.LB"},
      {{}, drive, {{"QKLIB", menus + "/My.lb"}}, "Z:\\MY.LB"},
      {{}, drive, {{"QKLIB", "~/Home.LB"}}, "Z:\\HOME.LB"},
      {{}, drive, {{"QKLIB", "A:\\SUB\\OWN.LB"}}, "A:\\SUB\\OWN.LB"},
      {{"w"}, drive, {{"QK_W", "./Sub/Own.LB"}}, "A:\\SUB\\OWN.LB"},
      {{"W"}, drive, {{"QK_W", menus + "/My.lb"}, {"QKLIB", "./NOSUCH.LB"}}, "Z:\\MY.LB"},
  };
  const auto saved = env;
  for (const auto& c : cases) {
    SCOPED_TRACE((c.args.empty() ? "" : c.args[0]) + (c.vars.empty() ? "" : " " + c.vars.begin()->second));
    env = saved;
    for (const auto& [k, v] : c.vars) env[k] = v;
    QkRun r = Loop("key ESC\n", c.args, c.cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(drive + "/QK$.BAT"), "CLS\r\nSET QKLIB=" + c.dos + "\r\n");
  }
  env = saved;
  QkRun r = Loop("key ESC\n", {"./NOSUCH/MY.LB"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "qk: ./NOSUCH/MY.LB: no such library file\n");
  env["QKLIB"] = "./NOSUCH.LB";
  r = Loop("key ESC\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "qk: QKLIB=./NOSUCH.LB: no such library file\n");
}

// An empty or blank word is no argument, as a tail of one blank is: QKLIB's
// library opens.
TEST_F(LoopHost, ABlankWordIsNoArgument) {
  Menu("0101014000C8\n*P0\n*P1\n/001    item\n");
  for (const char* word : {"", "  "}) {
    SCOPED_TRACE(std::string("[") + word + "]");
    QkRun r = Loop("key ESC\n", {word});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(drive + "/QK$.BAT"), kEndBatch);
  }
}

// A qk started from an item is a loop of its own on a folder of its own;
// when it ends, however it ends, the outer loop goes on with the rest of
// its item and then its menu. Item 2 says which loop ran it by its QKTMP.
TEST_F(LoopHost, AQkInsideAnItemIsALoopOfItsOwnAndTheOuterGoesOn) {
  mkdir((drive + "/TMP").c_str(), 0755);
  env["QKBIN"] = QK_BATCH_PATH;
  Menu("0101014000C8\n*P0\n*P1\n/001    nest\necho outer before >> A:\\LOG.TXT\n\"$QKBIN\"\n"
       "echo outer after >> A:\\LOG.TXT\n/002    who\nprintf 'who %%s\\n' \"$QKTMP\" >> A:\\LOG.TXT\n"
       "/003    term\nkill -TERM $PPID\n/004    unlocked\nenv -u QKLOOP \"$QKBIN\"\necho refused >> A:\\LOG.TXT\n"
       "/005    run\nQK RUN 002\n\"$QKBIN\"\n");
  struct Case {
    const char* name;
    const char* qktmp;   // "": none of the user's
    const char* events;  // outer item, the inner loop's keys, then the outer menu's
    std::string log, err;
  } cases[] = {
      {"user's folder, inner ESC", "A:\\TMP\\", "key RETURN\nkey DOWN\nkey RETURN\nkey ESC\nkey RETURN\nkey ESC\n",
       "outer before\nwho Z:\\\nouter after\nwho A:\\TMP\\\n", ""},
      {"private folder, inner ESC", "", "key RETURN\nkey DOWN\nkey RETURN\nkey ESC\nkey RETURN\nkey ESC\n",
       "outer before\nwho Y:\\\nouter after\nwho Z:\\\n", ""},
      {"private folder, inner killed", "", "key RETURN\nkey DOWN\nkey DOWN\nkey RETURN\nkey ESC\n",
       "outer before\nouter after\n", ""},
      {"user's folder, inner killed", "A:\\TMP\\", "key RETURN\nkey DOWN\nkey DOWN\nkey RETURN\nkey ESC\n",
       "outer before\nouter after\n", ""},
      // Without the outer loop's word the inner one finds the folder locked.
      {"private folder, no QKLOOP", "", "key DOWN\nkey DOWN\nkey DOWN\nkey RETURN\nkey ESC\n", "refused\n",
       "the batch folder is in use by another qk loop"},
      // QK RUN has a loop of its own inside the outer one and leaves it as
      // it was: a qk after it is still nested.
      {"private folder, after QK RUN", "", "key DOWN\nkey DOWN\nkey DOWN\nkey DOWN\nkey RETURN\nkey ESC\nkey ESC\n",
       "who Y:\\\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.qktmp) env["QKTMP"] = c.qktmp;
    else env.erase("QKTMP");
    WriteAll(drive + "/MENU.LB", "0101" + ReadAll(drive + "/MENU.LB").substr(4));  // item 1 selected
    unlink((drive + "/LOG.TXT").c_str());
    QkRun r = Loop(c.events);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.err.empty()) EXPECT_EQ(r.err, "");
    else EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(drive + "/LOG.TXT"), c.log);
    EXPECT_EQ(Entries(root + "/qk-" + std::to_string(getuid()), "loop-"), std::vector<std::string>{});
  }
}

// A loop killed with SIGKILL leaves its private folder; the next loop
// removes it, and keeps the folder of a loop that still runs.
TEST_F(LoopHost, PrivateFoldersOfLoopsThatAreGoneAreRemoved) {
  env.erase("QKTMP");
  Menu("0101014000C8\n*P0\n*P1\n/001    slow\ntouch A:\\STARTED%WHO%\n" + std::string(kWaitForGo));
  const std::string base = root + "/qk-" + std::to_string(getuid());
  auto started = [&](const std::string& who) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Exists(drive + "/STARTED" + who) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Exists(drive + "/STARTED" + who);
  };
  env["WHO"] = "1";
  int fd1 = Events("key RETURN\nkey ESC\n", "1");
  pid_t killed = Start({}, "", "1");
  ASSERT_TRUE(started("1"));
  std::vector<std::string> left = Entries(base, "loop-");
  ASSERT_EQ(left.size(), 1u);
  kill(killed, SIGKILL);
  Wait(killed, 30, "1");
  EXPECT_EQ(Entries(base, "loop-"), left) << "SIGKILL leaves the folder";
  env["WHO"] = "2";
  int fd2 = Events("key RETURN\nkey ESC\n", "2");
  pid_t running = Start({}, "", "2");
  ASSERT_TRUE(started("2"));
  std::vector<std::string> live = Entries(base, "loop-");
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NE(live, left) << "the killed loop's folder is still there";
  env["WHO"] = "3";
  QkRun third = Loop("key ESC\n");
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(Entries(base, "loop-"), live) << "a running loop's folder is kept";
  WriteAll(drive + "/GO", "");
  QkRun second = Wait(running, 30, "2");
  close(fd1);
  close(fd2);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Entries(base, "loop-"), std::vector<std::string>{});
}

// A pass killed at its first write leaves QK.BAT empty; one cut in its
// first lines or left as NULs by a crash is no launcher either. The next
// qk writes it anew and the menu runs: here the real program dies at its
// first write under a file size limit of 0.
TEST_F(LoopHost, ALauncherCutShortIsWrittenAnew) {
  mkdir((drive + "/TMP").c_str(), 0755);
  env["QKTMP"] = "A:\\TMP\\";
  Menu("0101014000C8\n*P0\n*P1\n/001    one\necho ran >> A:\\LOG.TXT\n");
  const std::string launcher = drive + "/TMP/QK.BAT";
  const std::string start = "ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n%QKTMP%QK$ \r\n";
  WriteAll(root + "/menu", "#!/bin/sh\nulimit -f 0\nexec " QK_EXE_PATH " \"$@\"\n");
  chmod((root + "/menu").c_str(), 0755);
  env["QK_EXE_OVERRIDE"] = root + "/menu";
  QkRun killed = Loop("key RETURN\nkey ESC\n");
  EXPECT_EQ(killed.status, 1);
  EXPECT_NE(killed.err.find("killed by signal 25 (XFSZ)"), std::string::npos) << killed.err;
  ASSERT_TRUE(Exists(launcher));
  ASSERT_EQ(ReadAll(launcher), "") << "the pass died at its first write";
  env.erase("QK_EXE_OVERRIDE");
  for (const std::string& left : {std::string(), std::string("ECHO OFF\r\nCL"), std::string(39, '\0')}) {
    SCOPED_TRACE(left.size());
    WriteAll(launcher, left);
    unlink((drive + "/LOG.TXT").c_str());
    QkRun r = Loop("key RETURN\nkey ESC\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadAll(drive + "/LOG.TXT"), "ran\n");
    EXPECT_EQ(ReadAll(launcher), start);
  }
}

// qk_exe's own options: no selector or DOS path starts with "-".
TEST_F(LoopHost, MenuProgramOptions) {
  for (const char* opt : {"--help", "--version"}) {
    std::string out = root + "/opt.txt";
    int code = system((std::string("env -i ") + QK_EXE_PATH + " " + opt + " > " + out + " 2>&1 < /dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(code), 0) << opt;
    EXPECT_EQ(ReadAll(out).rfind(std::string(opt) == "--help" ? "usage: qk_exe" : "qk_exe ", 0), 0u) << ReadAll(out);
  }
  int code = system((std::string("env -i ") + QK_EXE_PATH + " --bogus > /dev/null 2>&1 < /dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(code), 2);
}

}  // namespace
}  // namespace qk::test

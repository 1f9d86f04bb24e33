// The batch processor from outside: the real qk over batch files on drive A.
#include "batch/batch.h"
#include "tests/support/batch_fixture.h"
#include "tests/support/processes.h"

namespace qk::test {
namespace {

using Batch = QkFixture;

TEST_F(Batch, ExpandsArgumentsVariablesAndPercentSigns) {
  env["MIXEDCASE"] = "up";
  env["lower_host"] = "low";
  // qk takes one word (the library); a called batch gets as many as given.
  Bat("TWO.BAT", "ECHO a[%1] b[%2] zero[%0]\n");
  Bat("QK.BAT", R"(@ECHO OFF
ECHO a[%1] zero[%0] none[%9]
CALL TWO one two
ECHO pct[%%] double[%%1]
ECHO var[%QKTMP%] case[%qktmp%] host[%lower_host%] mixed[%MixedCase%]
ECHO unset[%NO_SUCH_VARIABLE%]end
ECHO lone 50% done
SET greeting=hi there
ECHO set[%GREETING%] [%greeting%]
SET GREETING=
ECHO removed[%GREETING%]
)");
  QkRun r = Qk({"A:ONE"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "a[A:ONE] zero[QK] none[]\n"
            "a[one] b[two] zero[TWO]\n"
            "pct[%] double[%1]\n"
            "var[A:\\] case[A:\\] host[low] mixed[up]\n"
            "unset[]end\n"
            "lone 50 done\n"
            "set[hi there] [hi there]\n"
            "removed[]\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Batch, BuiltinsFoundWithoutRegardToCase) {
  mkdir((drive + "/Sub Dir").c_str(), 0755);
  // The launcher itself starts with echo off; the batch it transfers to
  // after ECHO ON shows DOS's echo rules.
  Bat("QK.BAT", "ECHO ON\n@%QKTMP%BUILTINS\n");
  Bat("BUILTINS.BAT", R"(echo first line is echoed
@ECHO second is not
eCHo oFF
ECHO third
ECHO.
ECHO.dot
ECHO
REM ECHO not this
rem. nor this
cd A:\SUB DIR
ECHO pwd
pwd
CHDIR ..
pwd
echo ON
ECHO fourth
@ECHO OFF
ECHO
Set X=1
set
PAUSE
ECHO after pause
cls
)");
  QkRun r = Qk();
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected = drive + ">echo first line is echoed\n"
                                 "first line is echoed\n"
                                 "second is not\n" +
                         drive + ">eCHo oFF\n"
                                 "third\n"
                                 "\n"
                                 "dot\n"
                                 "ECHO is off\n";
  ASSERT_EQ(r.out.substr(0, expected.size()), expected);
  std::string rest = r.out.substr(expected.size());
  EXPECT_NE(rest.find("pwd\n" + drive + "/Sub Dir\n" + drive + "\n"), std::string::npos) << rest;
  EXPECT_NE(rest.find(drive + ">ECHO fourth\nfourth\n"), std::string::npos) << rest;
  EXPECT_NE(rest.find("ECHO is off\n"), std::string::npos);
  EXPECT_NE(rest.find("\nX=1\n"), std::string::npos) << "SET lists the environment";
  EXPECT_NE(rest.find("Press any key to continue . . .\nafter pause\n"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("not this"), std::string::npos);
  EXPECT_EQ(rest.find("\x1b["), std::string::npos) << "CLS writes nothing into a file";
}

TEST_F(Batch, QkExeRunsThisBuildsProgramWithItsWords) {
  FakeExe("printf '[%s]' \"$@\"; echo\n");
  Bat("QK.BAT", "@ECHO OFF\nqk_exe A:\\MENU.LB  two\nQK_EXE\nQk_Exe %1\n");
  QkRun r = Qk({"A:ａｂ"});
  // Words reach the program as the batch spells them: DOS paths and
  // Shift-JIS stay, as DOS programs expect.
  EXPECT_EQ(r.out, "[A:\\MENU.LB][two]\n[]\n[" + Dos("A:ａｂ") + "]\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Batch, CdTakesDosAndHostPaths) {
  mkdir((drive + "/Work").c_str(), 0755);
  mkdir((drive + "/Work/Deep").c_str(), 0755);
  Bat("QK.BAT", "@ECHO OFF\nCD A:\\WORK\\DEEP\npwd\nCD " + root + "\npwd\nCD A:\\NOWHERE\npwd\nCD Q:\\\n");
  QkRun r = Qk();
  EXPECT_EQ(r.out, drive + "/Work/Deep\n" + root + "\n" + root + "\n");
  EXPECT_NE(r.err.find("Invalid directory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Invalid drive specification"), std::string::npos) << r.err;
}

TEST_F(Batch, TransferDoesNotReturnButCallDoes) {
  Bat("QK.BAT", R"(@ECHO OFF
ECHO start
CALL sub one
ECHO back from call
call A:\SUB.BAT two
ECHO back again
Other three four
ECHO never
)");
  Bat("SUB.BAT", "ECHO in sub %1 as %0\n");
  Bat("other.bat", "ECHO in other %1 %2\nCALL SUB nested\nECHO other ends\n");
  QkRun r = Qk();
  EXPECT_EQ(r.out,
            "start\nin sub one as sub\nback from call\nin sub two as A:\\SUB.BAT\nback again\n"
            "in other three four\nin sub nested as SUB\nother ends\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Batch, BatchFilesFoundInCurrentAndBatchDirectory) {
  mkdir((drive + "/tmp").c_str(), 0755);
  mkdir((drive + "/work").c_str(), 0755);
  env["QKTMP"] = "A:\\TMP\\";
  WriteAll(drive + "/tmp/qk.bat", Dos("@ECHO OFF\nHERE\nTHERE\n%QKTMP%Last\n"));
  WriteAll(drive + "/work/here.BAT", Dos("ECHO here from the current directory\nTHERE\n"));
  WriteAll(drive + "/tmp/There.Bat", Dos("ECHO there from the batch directory\n%QKTMP%LAST.BAT\n"));
  WriteAll(drive + "/tmp/LAST.BAT", Dos("ECHO last\n"));
  QkRun r = Qk({}, drive + "/work");
  EXPECT_EQ(r.out,
            "here from the current directory\nthere from the batch directory\nlast\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Batch, ReadsEachLineFromTheFileAsItIsNow) {
  // A line that rewrites its own batch file in place: the next line is read
  // at the byte where this one ended, from the file as it is now, also when
  // the new file has the old one's size and inode.
  struct Case {
    const char* name;
    std::string rewritten;  // the new file; its first 26 bytes match the old
    std::string out;        // what its lines after the 26th byte echo
  } cases[] = {
      {"longer", "ECHO OFF\r\nCLS\r\nrewrite  \r\nECHO new fourth line, longer than before\r\nECHO fifth\r\n",
       "new fourth line, longer than before\nfifth\n"},
      {"same size", "ECHO OFF\r\nCLS\r\nrewrite  \r\nECHO new fourth\r\nECHO new fifth\r\n", "new fourth\nnew fifth\n"},
      {"shorter", "ECHO OFF\r\nCLS\r\nrewrite  \r\nECHO n\r\n", "n\n"},
      {"cut at the line", "ECHO OFF\r\nCLS\r\nrewrite  \r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(root + "/new.bat", c.rewritten);
    std::string old = "ECHO OFF\r\nCLS\r\nrewrite  \r\nECHO old fourth\r\nECHO old fifth\r\n";
    ASSERT_EQ(old.substr(0, 26), c.rewritten.substr(0, 26));
    WriteAll(drive + "/QK.BAT", old);
    env["PATH"] = root + "/bin:/usr/bin:/bin";
    mkdir((root + "/bin").c_str(), 0755);
    WriteAll(root + "/bin/rewrite", "#!/bin/sh\ncp '" + root + "/new.bat' '" + drive + "/QK.BAT'\n");
    chmod((root + "/bin/rewrite").c_str(), 0755);
    QkRun r = Qk();
    EXPECT_EQ(r.out, c.out);  // the launcher's own ECHO OFF is not echoed
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Batch, DosPathWordsReachTheShellAsHostPaths) {
  // A drive folder with a blank in its name needs quoting for the shell.
  std::string spaced = root + "/my drive";
  mkdir(spaced.c_str(), 0755);
  mkdir((spaced + "/Docs").c_str(), 0755);
  WriteAll(spaced + "/Docs/Note.txt", "note text\n");
  env["QKDRIVE_A"] = spaced;
  env["QKDRIVE_B"] = drive;
  Bat("QK.BAT", R"(@ECHO OFF
cat A:\DOCS\NOTE.TXT
printf '%%s|%%s\n' A:\docs\new.txt x=A:\DOCS
printf '%%s\n' >B:\OUT.TXT C:\UNMAPPED
printf '%%s\n' A:\DOCS;printf '[%%s]\n' b:\qk.bat
printf '<%%s>' 'A:\DOCS\NOTE.TXT' "A:\DOCS" \A:\DOCS;echo
printf '%%s\n' A:\NEW\..\..\..\ETC\X
ECHO A:\DOCS stays as typed in ECHO
SET P=A:\DOCS\NOTE.TXT
wc -c <%P%
)");
  env["QKTMP"] = "B:\\";
  QkRun r = Qk();
  EXPECT_EQ(r.out,
            "note text\n" + spaced + "/Docs/new.txt|x=" + spaced + "/Docs\n" + spaced + "/Docs\n[" +
                drive + "/QK.BAT]\n<" + spaced + "/Docs/Note.txt><" + spaced + "/Docs><A:DOCS>\n" + spaced + "/ETC/X\nA:\\DOCS stays as typed in ECHO\n10\n");
  EXPECT_NE(r.err.find("Invalid drive specification"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(drive + "/OUT.TXT")) << "a line naming an unmapped drive does not run";
}

TEST_F(Batch, EditorItemOpensTheLibraryOrThePageFile) {
  // The editor item of the bundled libraries, as the program writes it into
  // the run batch: "+0" became the selected item's line number and a blank,
  // and a page edit appends the page file's path. QK EDIT is the batch
  // processor's own: the word QK would otherwise run QK.BAT again.
  WriteAll(drive + "/menu.lb", "010100000000\r\n\x1a");
  WriteAll(root + "/editor", "#!/bin/sh\nfor a; do printf '[%s]' \"${a##*/}\"; done; echo\n");
  chmod((root + "/editor").c_str(), 0755);
  env["EDITOR"] = root + "/editor";
  Bat("QK.BAT", R"(@ECHO OFF
SET QKLIB=A:\MENU.LB
qk edit %QKLIB% +00057 
SET QKPG??=A:\TOOLS.LB
qk edit %QKLIB% +00057 %QKPG??%
)");
  QkRun r = Qk();
  EXPECT_EQ(r.out, "[+57][menu.lb.utf8.txt]\n[TOOLS.LB.utf8.txt]\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(Exists(drive + "/TOOLS.LB")) << "an unchanged copy writes nothing";
}

TEST_F(Batch, ShiftJisTextLeavesAsUtf8) {
  env["HOST_UTF8"] = "ホスト";
  Bat("QK.BAT", "@ECHO OFF\nECHO 日本語のﾃｷｽﾄ\nprintf '%%s\\n' 表示 %HOST_UTF8%\nSET SJ=漢字\nECHO %SJ%\n");
  QkRun r = Qk();
  EXPECT_EQ(r.out, "日本語のﾃｷｽﾄ\n表示\nホスト\n漢字\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Batch, FailuresAreReportedAndTheBatchGoesOn) {
  env["BIG"] = std::string(kBatchExpanded, 'b');  // too long once expanded
  std::string longLine = "ECHO " + std::string(123, 'x');  // 128 characters
  Bat("QK.BAT", "@ECHO OFF\nfalse\nECHO after false\nno_such_command_here\nECHO after unknown\n"
                "A:\\NOBATCH\nECHO after missing batch\nECHO %BIG%\nZ:\\QK\nECHO after unmapped\n" +
                    longLine + "\nECHO " + std::string(122, 'y') + "\nECHO last\x1a" + "ECHO after end mark\n");
  QkRun r = Qk();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "after false\nafter unknown\nafter missing batch\nafter unmapped\n" +
                       std::string(122, 'y') + "\nlast\n");
  EXPECT_NE(r.err.find("no_such_command_here"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("A:\\NOBATCH: Bad command or file name"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Invalid drive specification"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Line too long"), std::string::npos) << r.err;
}

TEST_F(Batch, LineEndsAsDosReadsThem) {
  // CR alone, LF alone, CR LF, and a last line without any end.
  WriteAll(drive + "/QK.BAT", "@ECHO OFF\rECHO cr\nECHO lf\r\nECHO crlf\r\n\r\n   \r\nECHO last");
  QkRun r = Qk();
  EXPECT_EQ(r.out, "cr\nlf\ncrlf\nlast\n");
}

TEST_F(Batch, BatchFileRemovedWhileItRuns) {
  Bat("QK.BAT", "@ECHO OFF\nCALL SUB\nECHO never\n");
  Bat("SUB.BAT", "rm A:\\QK.BAT A:\\SUB.BAT\nECHO never either\n");
  QkRun r = Qk();
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Batch file missing"), std::string::npos) << r.err;
}

TEST_F(Batch, CallNestingIsBounded) {
  Bat("QK.BAT", "@ECHO OFF\nCALL QK\n");
  QkRun r = Qk();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Too many nested CALLs"), std::string::npos) << r.err;
}

// A command that Ctrl+C ends abandons the rest of its batch: the launcher
// runs again from its first line, as the run batch's last line would have it.
TEST_F(Batch, CtrlCEndsTheCommandAndTheRestOfItsBatch) {
  Bat("QK.BAT", "@ECHO OFF\nECHO launcher\n[ -e started ] || { touch started; sleep 30; }\nECHO after sleep\n");
  pid_t pid = Start({});
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Exists(drive + "/started") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(Exists(drive + "/started"));
  // What the terminal does on Ctrl+C: the foreground group, which is the
  // command's own, not qk's.
  pid_t sleeper = 0;
  while (std::chrono::steady_clock::now() < end && sleeper == 0) {
    sleeper = Descendant(pid, "sleep");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(sleeper, 0);
  ASSERT_NE(getpgid(sleeper), pid) << "the command runs in a group of its own";
  kill(-getpgid(sleeper), SIGINT);
  auto t0 = std::chrono::steady_clock::now();
  QkRun r = Wait(pid);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "launcher\nlauncher\nafter sleep\n");
}

TEST_F(Batch, CtrlCEndsABatchThatRunsNoCommand) {
  Bat("QK.BAT", "@ECHO OFF\nQK\n");  // transfers to itself for ever
  pid_t pid = Start({});
  // Once the processor has its handler, Ctrl+C is its to answer.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Catches(pid, SIGINT) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(Catches(pid, SIGINT)) << "qk never took Ctrl+C";
  kill(-pid, SIGINT);
  QkRun r = Wait(pid);
  EXPECT_EQ(r.status, 130);
  EXPECT_NE(r.err.find("Batch job terminated"), std::string::npos) << r.err;
}

TEST_F(Batch, OptionsAndBadArguments) {
  for (const char* opt : {"--help", "-h"}) {
    QkRun help = Qk({opt});
    EXPECT_EQ(help.status, 0) << opt;
    EXPECT_NE(help.out.find("usage: qk"), std::string::npos) << opt;
  }
  for (const char* opt : {"--version", "-V"}) {
    QkRun version = Qk({opt});
    EXPECT_EQ(version.status, 0) << opt;
    EXPECT_EQ(version.out.rfind("qk ", 0), 0u) << opt;
  }
  for (const char* opt : {"--bogus", "-x"}) {
    QkRun bad = Qk({opt});
    EXPECT_EQ(bad.status, 2) << opt;
    EXPECT_EQ(bad.err, std::string("qk: unknown option ") + opt + " (see qk --help)\n");
  }
  env["QKTMP"] = "A:\\MISSING\\";
  QkRun missing = Qk();
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("the batch folder does not exist"), std::string::npos) << missing.err;
  env["QKTMP"] = "Q:\\";
  QkRun unmapped = Qk();
  EXPECT_NE(unmapped.status, 0);
  EXPECT_NE(unmapped.err.find("the batch folder's drive is not mapped"), std::string::npos) << unmapped.err;
}

}  // namespace
}  // namespace qk::test

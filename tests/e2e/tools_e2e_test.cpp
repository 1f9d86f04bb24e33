// qk check and qk edit through the real qk: exit codes and findings, and
// the edit round trip with a scripted editor: the library back byte for
// byte with its backup, an unencodable character or a change made
// meanwhile writing nothing, and the editor item's line numbers.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/batch_fixture.h"

namespace qk::test {
namespace {

class Tools : public QkFixture {
 protected:
  // EDITOR is a shell script that gets +LINE (when there is one) and the copy.
  void Editor(const std::string& body) {
    WriteAll(root + "/editor", "#!/bin/sh\ncase $1 in +*) line=$1; shift;; esac; copy=$1\n" + body);
    chmod((root + "/editor").c_str(), 0755);
    env["EDITOR"] = root + "/editor";
  }
  std::string Lib() { return ReadAll(drive + "/MENU.LB"); }
};

TEST_F(Tools, CheckExitsWithWhatItFound) {
  WriteAll(drive + "/MENU.LB", ReadAll(QK_SOURCE_DIR "/examples/MENU.LB"));
  QkRun r = Qk({"check"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");

  // Written as UTF-8 by mistake: the encoding line and exit 1.
  WriteAll(drive + "/UTF.LB", "010100000000\r\n*SETUP\r\n*TOOLS\r\n/001    データ\r\ncat A:\\データ.TXT\r\n\x1a");
  r = Qk({"check", "A:\\UTF.LB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(0, r.out.find(": ", r.out.find(':', 1) + 1) + 2), drive + "/UTF.LB:4: ") << r.out;
  EXPECT_NE(r.out.find("the file is UTF-8, not Shift-JIS"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("iconv -f UTF-8 -t CP932"), std::string::npos) << r.out;

  // A host path is named as it was given; a selector through QK_x.
  r = Qk({"check", "UTF.LB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(0, 9), "UTF.LB:4:") << r.out;
  env["QK_U"] = "A:\\UTF.LB";
  EXPECT_EQ(Qk({"check", "u"}).status, 1);
  // ... and a host path in QK_x or QKLIB as in the argument.
  env["QK_U"] = "./UTF.LB";
  r = Qk({"check", "u"});
  EXPECT_EQ(r.out.substr(0, 11), "./UTF.LB:4:") << r.out << r.err;
  env["QKLIB"] = drive + "/UTF.LB";
  r = Qk({"check"});
  EXPECT_EQ(r.out.substr(0, drive.size() + 10), drive + "/UTF.LB:4:") << r.out << r.err;
  env["QKLIB"] = "A:\\MENU.LB";

  // A path longer than the menu's 39 characters.
  mkdir((drive + "/ABCDEFGHIJ").c_str(), 0755);
  mkdir((drive + "/ABCDEFGHIJ/KLMNOPQRST").c_str(), 0755);
  WriteAll(drive + "/ABCDEFGHIJ/KLMNOPQRST/LONGLIBRARYX.LB", ReadAll(QK_SOURCE_DIR "/examples/MENU.LB"));
  r = Qk({"check", "A:\\ABCDEFGHIJ\\KLMNOPQRST\\LONGLIBRARYX.LB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("LONGLIBRARYX.LB:1: the path has 40 characters: the menu takes at most 39"), std::string::npos)
      << r.out;

  r = Qk({"check", "A:\\NONE.LB"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("No such file"), std::string::npos) << r.err;
  mkdir((drive + "/DIR.LB").c_str(), 0755);
  EXPECT_EQ(Qk({"check", "A:\\DIR.LB"}).status, 2);
  EXPECT_EQ(Qk({"check", "A:\\A.LB", "extra"}).status, 2);
}

// The library as the test writes it: a record, settings, Japanese text, a
// byte without a character, a character with a second code (ED40 is 纊,
// whose own code is FA5C) and bytes after the end mark.
const std::string kLibrary = std::string("0103014000C8\r\n#52 10\r\n*SETUP\r\n*TOOLS\r\n") + Dos("/001    ファイル一覧") +
                             "\r\nls -la\r\n/002    odd \x80 byte \xED\x40 kept\r\necho old\r\n\x1a" + "after";

TEST_F(Tools, EditWritesTheLibraryBackByteForByteWithItsBackup) {
  WriteAll(drive + "/MENU.LB", kLibrary);
  // Line 8 is "echo old"; line 5 gains a character; the rest is untouched.
  Editor("echo \"$line\" > \"$QKDRIVE_A/../editor.log\"\n"
         "sed -i -e '8s/old/新しい/' -e '5s/$/ 表/' \"$copy\"\n");
  QkRun r = Qk({"edit", "+8"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(root + "/editor.log"), "+8\n");
  const std::string want = std::string("0103014000C8\r\n#52 10\r\n*SETUP\r\n*TOOLS\r\n") + Dos("/001    ファイル一覧 表") +
                           "\r\nls -la\r\n/002    odd \x80 byte \xED\x40 kept\r\n" + Dos("echo 新しい") + "\r\n\x1a" +
                           "after";
  EXPECT_EQ(Lib(), want);
  EXPECT_EQ(ReadAll(drive + "/MENU.BAK"), kLibrary);
  // The check's findings came before the write.
  EXPECT_NE(r.out.find("MENU.LB:9: 5 bytes after the end mark are never read"), std::string::npos) << r.out;

  // An editor that leaves the copy as it was writes nothing.
  Editor("true\n");
  r = Qk({"edit"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Lib(), want);
  EXPECT_EQ(ReadAll(drive + "/MENU.BAK"), kLibrary);
}

// A read-only library, which the menu does not open, is not edited either
// unless --force asks for it.
TEST_F(Tools, EditRefusesAReadOnlyLibraryUnlessForced) {
  WriteAll(drive + "/MENU.LB", kLibrary);
  chmod((drive + "/MENU.LB").c_str(), 0444);
  Editor("echo ran > \"$QKDRIVE_A/../editor.log\"; sed -i '8s/old/new/' \"$copy\"\n");
  QkRun r = Qk({"edit"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "qk edit: " + drive + "/MENU.LB is read-only: not opened (qk edit --force edits it all the same)\n");
  EXPECT_FALSE(Exists(root + "/editor.log"));
  EXPECT_EQ(Lib(), kLibrary);

  r = Qk({"edit", "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(root + "/editor.log"), "ran\n");
  EXPECT_NE(Lib().find("echo new"), std::string::npos);
  EXPECT_EQ(ReadAll(drive + "/MENU.BAK"), kLibrary);
}

TEST_F(Tools, UnencodableCharacterWritesNothingAndKeepsTheCopy) {
  WriteAll(drive + "/MENU.LB", kLibrary);
  Editor("sed -i '6s/ls/ls é/' \"$copy\"; echo \"$copy\" > \"$QKDRIVE_A/../copy\"\n");
  QkRun r = Qk({"edit"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lib(), kLibrary);
  EXPECT_FALSE(Exists(drive + "/MENU.BAK"));
  std::string copy = ReadAll(root + "/copy");
  copy.pop_back();
  EXPECT_NE(r.err.find(copy + ":6:4: 'é' (U+00E9) has no Shift-JIS code"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the edited copy is kept: " + copy), std::string::npos) << r.err;
  EXPECT_NE(ReadAll(copy).find("ls é -la"), std::string::npos);
  EXPECT_NE(r.err.find("open the copy in the editor again?"), std::string::npos) << r.err;
  std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
}

TEST_F(Tools, ChangeMadeMeanwhileIsNotOverwritten) {
  WriteAll(drive + "/MENU.LB", kLibrary);
  // Another writer changes the library while the editor runs.
  Editor("printf '010200000000' | dd of=\"$QKDRIVE_A/MENU.LB\" conv=notrunc 2>/dev/null\n"
         "sed -i '8s/old/new/' \"$copy\"; echo \"$copy\" > \"$QKDRIVE_A/../copy\"\n");
  QkRun r = Qk({"edit"});
  EXPECT_EQ(r.status, 1);
  std::string changed = kLibrary;
  changed.replace(0, 12, "010200000000");
  EXPECT_EQ(Lib(), changed);
  EXPECT_FALSE(Exists(drive + "/MENU.BAK"));
  std::string copy = ReadAll(root + "/copy");
  copy.pop_back();
  EXPECT_NE(r.err.find("changed while it was being edited: not written; the edited copy is kept: " + copy),
            std::string::npos) << r.err;
  EXPECT_NE(ReadAll(copy).find("echo new"), std::string::npos);
  std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
}

TEST_F(Tools, EditorItemLineIsTheCopysLine) {
  // The bundled library, run by the real menu: XFER on the third item of
  // page 1 runs "qk edit %QKLIB% +0" with that item's line.
  mkdir((drive + "/TMP").c_str(), 0755);
  env["QKTMP"] = "A:\\TMP\\";
  env["QKDISPLAY"] = "headless";
  env.erase("QK_EXE_OVERRIDE");
  WriteAll(drive + "/MENU.LB", ReadAll(QK_SOURCE_DIR "/examples/MENU.LB"));
  Editor("n=${line#+}; sed -n \"${n}p\" \"$copy\" > \"$QKDRIVE_A/../line\"; echo \"$line\" > \"$QKDRIVE_A/../arg\"\n");
  WriteAll(root + "/events", "key DOWN\nkey DOWN\nkey XFER\nkey ESC\n");
  int fd = open((root + "/events").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  env["QKINPUT"] = std::to_string(fd);
  QkRun r = Qk();
  close(fd);
  EXPECT_EQ(r.status, 0) << r.err;
  // The third item line of the library, counted as the program counts.
  const std::string lib = ReadAll(drive + "/MENU.LB");
  int line = 0, items = 0;
  size_t at = 0;
  for (; at < lib.size(); at = lib.find('\n', at) + 1) {
    ++line;
    if (lib[at] == '/' && ++items == 3) break;
  }
  EXPECT_EQ(ReadAll(root + "/arg"), "+" + std::to_string(line) + "\n");
  EXPECT_EQ(ReadAll(root + "/line"), "/003    フォルダごとの使用量\n");
}

// What the tools refuse to read: a FIFO (named as the argument, through
// QKLIB, or as the page file of qk edit) is refused at once, never waited
// on, and a file larger than any library is named with its size and not
// read (a sparse one of 6 GiB here, which a whole read could not hold).
TEST_F(Tools, NoWaitOnAFifoAndNoReadOfAHugeFile) {
  WriteAll(drive + "/MENU.LB", kLibrary);
  ASSERT_EQ(mkfifo((drive + "/F.LB").c_str(), 0644), 0);
  const int big = open((drive + "/BIG.LB").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(big, 0);
  ASSERT_EQ(ftruncate(big, off_t(6) << 30), 0);
  close(big);
  Editor("echo ran > \"$QKDRIVE_A/../editor.ran\"\n");
  struct Case {
    std::vector<std::string> args;
    const char* qklib;
    const char* said;  // the message's end, after "qk: NAME: "
  };
  const Case cases[] = {
      {{"check", "A:\\F.LB"}, "A:\\MENU.LB", "Invalid argument"},
      {{"check"}, "A:\\F.LB", "Invalid argument"},
      {{"edit"}, "A:\\F.LB", "Invalid argument"},
      {{"edit", "A:\\MENU.LB", "A:\\F.LB"}, "A:\\MENU.LB", "Invalid argument"},
      {{"check", "A:\\BIG.LB"}, "A:\\MENU.LB", "6442450944 bytes: too large for a library (the tools read at most 1048576)"},
      {{"edit", "A:\\BIG.LB"}, "A:\\MENU.LB", "6442450944 bytes: too large for a library (the tools read at most 1048576)"},
      {{"edit", "A:\\MENU.LB", "A:\\BIG.LB"}, "A:\\MENU.LB", "6442450944 bytes: too large for a library (the tools read at most 1048576)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " with QKLIB=" + c.qklib);
    env["QKLIB"] = c.qklib;
    QkRun r = Wait(Start(c.args), 10);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // One line, naming the file.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.substr(r.err.find(": ", 4) + 2), std::string(c.said) + "\n") << r.err;
    EXPECT_EQ(r.err.find(std::string(".LB: ") + c.said), r.err.find(": ", 4) - 3) << r.err;
  }
  EXPECT_FALSE(Exists(root + "/editor.ran"));
  EXPECT_EQ(Lib(), kLibrary);
}

// An editor that removes the copy: nothing is written and no message
// points at a copy that is not there.
TEST_F(Tools, EditNamesNoCopyTheEditorRemoved) {
  WriteAll(drive + "/MENU.LB", kLibrary);
  for (const char* end : {"exit 0", "exit 3"}) {
    SCOPED_TRACE(end);
    Editor(std::string("rm -f \"$copy\"; echo \"$copy\" > \"$QKDRIVE_A/../copy\"; ") + end + "\n");
    QkRun r = Qk({"edit"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lib(), kLibrary);
    EXPECT_EQ(r.err.find("kept"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the copy is gone: nothing written"), std::string::npos) << r.err;
    std::string copy = ReadAll(root + "/copy");
    copy.pop_back();
    EXPECT_FALSE(Exists(std::filesystem::path(copy).parent_path())) << "its folder is left behind";
  }
}

// The library's ACL (a named user, the group narrower than the mask) and
// its extended attributes survive qk edit's write.
TEST_F(Tools, EditKeepsTheAclAndExtendedAttributes) {
  ASSERT_EQ(std::system("command -v setfacl >/dev/null && command -v setfattr >/dev/null"), 0)
      << "acl or attr is missing (tools/deps.sh installs them)";
  const std::string lib = drive + "/MENU.LB";
  WriteAll(lib, kLibrary);
  ASSERT_EQ(chmod(lib.c_str(), 0640), 0);
  ASSERT_EQ(std::system(("setfacl -m u:nobody:rw- '" + lib + "' && setfattr -n user.qk.note -v kept '" + lib + "'").c_str()), 0);
  const std::string acl = "getfacl -c '" + lib + "' 2>/dev/null >" + root + "/acl";
  ASSERT_EQ(std::system((acl + ".before").c_str()), 0);
  Editor("sed -i '8s/old/new/' \"$copy\"\n");
  QkRun r = Qk({"edit"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(Lib(), kLibrary);
  ASSERT_EQ(std::system((acl + ".after").c_str()), 0);
  EXPECT_EQ(ReadAll(root + "/acl.after"), ReadAll(root + "/acl.before"));
  EXPECT_NE(ReadAll(root + "/acl.after").find("group::r--"), std::string::npos);
  EXPECT_EQ(std::system(("getfattr --only-values -n user.qk.note '" + lib + "' 2>/dev/null | grep -qx kept").c_str()), 0);
}

}  // namespace
}  // namespace qk::test

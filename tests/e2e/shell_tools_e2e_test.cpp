// qk list, run, add and import through the real qk and qk_exe: what list
// prints against what the menu shows, a run from the shell against RETURN
// on the menu (the same commands, the same run batch bytes), exit codes
// and Ctrl+C, an item added to an empty library shown where qk add said,
// imported sources that the check finds clean, the completion scripts, and
// the fzf recipe.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "tests/support/batch_fixture.h"

namespace qk::test {
namespace {

std::string BuildDir() { return std::filesystem::path(QK_BATCH_PATH).parent_path().string(); }

class ShellTools : public QkFixture {
 protected:
  void SetUp() override {
    QkFixture::SetUp();
    mkdir((drive + "/TMP").c_str(), 0755);
    env["QKTMP"] = "A:\\TMP\\";
    env["QKDISPLAY"] = "headless";
    env["QKCLOCK"] = "2026-01-02T03:04:05";
    env["QKSNAP"] = root;
    env["LANG"] = "ja_JP.UTF-8";
    env["PATH"] = BuildDir() + ":/usr/local/bin:/usr/bin:/bin";
    env.erase("QK_EXE_OVERRIDE");
  }
  // EDITOR records the words it gets and leaves the copy as it is.
  void Editor() {
    WriteAll(root + "/editor", "#!/bin/sh\necho \"$@\" >\"$QKDRIVE_A/../editor.log\"\n");
    chmod((root + "/editor").c_str(), 0755);
    env["EDITOR"] = root + "/editor";
  }
  void Library(const std::string& utf8) { WriteAll(drive + "/MENU.LB", Dos(utf8) + "\x1a"); }
  QkRun Sh(const std::string& command) { return Wait(Start({"-c", command}, "", "", "/bin/sh")); }
  // Row `row` (1..20) of a snapshot: text row row + 1.
  std::string SnapRow(const std::string& name, int row) {
    std::istringstream in(ReadAll(root + "/" + name + ".txt"));
    std::string line;
    for (int k = 0; k <= row + 1 && std::getline(in, line); ++k) {
    }
    return line;
  }
  // Waits until the file holds a whole line.
  bool WaitForLine(const std::string& path) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      std::string s = ReadAll(path);
      if (!s.empty() && s.back() == '\n') return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(ShellTools, ListPrintsWhatTheMenuShowsInEveryFormat) {
  WriteAll(drive + "/MENU.LB", ReadAll(QK_SOURCE_DIR "/examples/MENU.LB"));
  QkRun json = Qk({"list", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  ASSERT_TRUE(doc["items"].is_array());
  EXPECT_EQ(doc["sections"][1]["name"], "FILES");

  // Page 2 on the menu: every item of page 2 in the list at its row.
  ASSERT_EQ(QkWithEvents("key F2\nsnap page2\nkey ESC\n").status, 0);
  int onPage = 0;
  for (const auto& it : doc["items"]) {
    if (it["page"] != 2) continue;
    ++onPage;
    const std::string title = it["title"];
    const std::string row = SnapRow("page2", it["row"]);
    EXPECT_NE(row.find(title.substr(0, std::min<size_t>(title.size(), 12))), std::string::npos)
        << "row " << it["row"] << ": " << row << " / " << title;
    EXPECT_EQ(it["index"], 20 + it["row"].get<int>() - 1);
  }
  EXPECT_EQ(onPage, 20);
  const auto& copy = doc["items"][7];
  EXPECT_EQ(copy["label"], "008");
  EXPECT_EQ(copy["key"], "F1 Shift+F8");
  EXPECT_EQ(copy["parameters"], 2);
  EXPECT_EQ(copy["body"][0], "cp -iv %1 %2");
  EXPECT_EQ(doc["items"][200]["key"], "XFER");

  QkRun tsv = Qk({"list", "--format", "tsv"});
  ASSERT_EQ(tsv.status, 0);
  EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\n')), "001\t0\t1:1\tF1 Shift+F1\tFILES\tファイル一覧 (詳しく)\tls -la --color=auto\\nPAUSE");
  QkRun text = Qk({"list"});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("P1 FILES\n    0 1:1   001  F1 Shift+F1  ファイル一覧 (詳しく)\n"), std::string::npos)
      << text.out.substr(0, 400);

  EXPECT_EQ(Qk({"list", "A:\\NONE.LB"}).status, 1);
  EXPECT_EQ(Qk({"list", "--format", "xml"}).status, 2);
}

// The item copies its own run batch, so the menu's and qk run's can be
// compared byte for byte.
const char* kTwoWords =
    "010100000000\n*SETUP\n*TOOLS\n/001    two words (%1 %2)\n"
    "echo [%1] [%2] >>A:\\LOG.TXT\ncp %QKTMP%QK$.BAT A:\\RUN.BAT\n"
    "/002    exit 3\nexit 3\n/003    last true\nfalse\ntrue\n/004    last false\ntrue\nfalse\n"
    "/005    sleeper\necho $$ >A:\\PID.TXT; exec sleep 30\n";

TEST_F(ShellTools, RunGivesTheMenusCommandsAndRunBatch) {
  Library(kTwoWords);
  QkRun menu = QkWithEvents("key RETURN\ntype alpha beta\nkey RETURN\nkey ESC\n");
  ASSERT_EQ(menu.status, 0) << menu.err;
  const std::string menuBatch = ReadAll(drive + "/RUN.BAT");
  ASSERT_NE(menuBatch.find("echo [%1] [%2]"), std::string::npos) << menuBatch;
  std::filesystem::remove(drive + "/RUN.BAT");

  QkRun run = Qk({"run", "001", "alpha", "beta"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadAll(drive + "/RUN.BAT"), menuBatch);
  EXPECT_EQ(ReadAll(drive + "/LOG.TXT"), "[alpha] [beta]\n[alpha] [beta]\n");

  // The same item by PAGE:ROW and by index; --dry-run runs nothing.
  for (const char* item : {"001", "1:1", "0"}) {
    QkRun dry = Qk({"run", "--dry-run", item, "alpha", "beta"});
    EXPECT_EQ(dry.status, 0) << item << dry.err;
    EXPECT_EQ(dry.out, menuBatch) << item;
  }
  EXPECT_EQ(ReadAll(drive + "/LOG.TXT"), "[alpha] [beta]\n[alpha] [beta]\n");

  // No parameters: nothing runs, as after an empty prompt.
  QkRun none = Qk({"run", "001"});
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.err.find("got no parameters: nothing run"), std::string::npos) << none.err;
  EXPECT_EQ(ReadAll(drive + "/LOG.TXT"), "[alpha] [beta]\n[alpha] [beta]\n");
  EXPECT_EQ(Qk({"run", "nothing"}).status, 2);
  EXPECT_EQ(Qk({"run", "3:1"}).status, 2);
}

TEST_F(ShellTools, RunEndsWithTheLastCommandsStatus) {
  Library(kTwoWords);
  const struct {
    const char* item;
    int status;
  } cases[] = {{"002", 3}, {"003", 0}, {"004", 1}};
  for (const auto& c : cases) EXPECT_EQ(Qk({"run", c.item}).status, c.status) << c.item;
  // The user's batch folder is left alone: the run has one of its own.
  EXPECT_FALSE(Exists(drive + "/TMP/QK$.BAT"));
}

// QK RUN in a batch line runs beside the loop: the item's other lines and
// the menu after it go on in the loop's own batch folder.
TEST_F(ShellTools, RunInsideALoopLeavesTheLoopAsItWas) {
  Library("010100000000\n*SETUP\n*TOOLS\n/001    outer\nQK RUN 002 inner\necho after %QKTMP% >>A:\\N.TXT\n"
          "/002    inner (%1)\necho %1 >>A:\\N.TXT\n");
  QkRun r = QkWithEvents("key RETURN\nsnap back\nkey ESC\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(drive + "/N.TXT"), "inner\nafter " + drive + "/TMP\n");
  EXPECT_TRUE(Exists(root + "/back.txt"));
}

TEST_F(ShellTools, CtrlCEndsTheRunWith130) {
  Library(kTwoWords);
  pid_t qk = Start({"run", "005"});
  ASSERT_TRUE(WaitForLine(drive + "/PID.TXT"));
  // Ctrl+C reaches the foreground group: the command's own.
  const pid_t command = std::stoi(ReadAll(drive + "/PID.TXT"));
  kill(-command, SIGINT);
  EXPECT_EQ(Wait(qk).status, 130);
}

TEST_F(ShellTools, AddedItemsShowWhereAddSaid) {
  Editor();
  QkRun add = Qk({"add", "--page", "2", "hello", "--", "echo", "hi", ">A:\\HI.TXT"});
  ASSERT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(add.out, "added item 20, label 021: page 2, row 1 of " + drive + "/MENU.LB\n");
  QkRun editor = Qk({"add", "--editor"});
  ASSERT_EQ(editor.status, 0) << editor.err;
  EXPECT_EQ(Qk({"add", "--editor"}).status, 1);
  QkRun check = Qk({"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  // A second label 021 is what the check flags: nothing written.
  const std::string before = ReadAll(drive + "/MENU.LB");
  QkRun dup = Qk({"add", "--label", "021", "again", "--", "true"});
  EXPECT_EQ(dup.status, 1);
  EXPECT_NE(dup.err.find("is the label of line"), std::string::npos) << dup.err;
  EXPECT_EQ(ReadAll(drive + "/MENU.LB"), before);
  EXPECT_TRUE(Exists(drive + "/MENU.BAK"));

  QkRun menu = QkWithEvents("key F2\nsnap page2\nkey RETURN\nkey XFER\nkey ESC\n");
  ASSERT_EQ(menu.status, 0) << menu.err;
  EXPECT_NE(SnapRow("page2", 1).find("hello"), std::string::npos) << SnapRow("page2", 1);
  EXPECT_EQ(ReadAll(drive + "/HI.TXT"), "hi\n");
  // XFER ran the editor item: qk edit at the selected item's line.
  EXPECT_NE(ReadAll(root + "/editor.log").find("+"), std::string::npos) << ReadAll(root + "/editor.log");
}

// The starter library's fillers are free rows: an item takes one's line
// and nothing else in the file moves.
TEST_F(ShellTools, AddFillsTheStarterLibrarysFreeRows) {
  env.erase("QKDRIVE_A");
  env.erase("QKTMP");
  ASSERT_EQ(Qk({"list"}).status, 0);  // writes the starter library
  const std::string lib = root + "/home/.local/share/qk/MENU.LB";
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"add", "first"}, "added item 17, label 018: page 1, row 18"},
      {{"add", "--page", "3", "third"}, "added item 40, label 041: page 3, row 1"},
      {{"add", "--page", "3", "--label", "T2", "again"}, "added item 41, label T2: page 3, row 2"},
  };
  for (const auto& c : cases) {
    const std::string before = ReadAll(lib);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--", "echo", "x"});
    QkRun r = Qk(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, c.said.size()), c.said);
    // One filler line gave way to an item line and its body line.
    auto lines = [](const std::string& t) {
      std::vector<std::string> v;
      std::istringstream in(t);
      for (std::string l; std::getline(in, l);) v.push_back(l);
      return v;
    };
    const auto was = lines(before), is = lines(ReadAll(lib));
    ASSERT_EQ(is.size(), was.size() + 1);
    size_t i = 0;
    while (was[i] == is[i]) ++i;
    const std::string filler = Dos("(空き)") + "\r";
    EXPECT_EQ(was[i].substr(was[i].size() - filler.size()), filler) << c.said;
    EXPECT_EQ(is[i + 1], "echo x\r");
    EXPECT_TRUE(std::equal(was.begin() + static_cast<long>(i) + 1, was.end(), is.begin() + static_cast<long>(i) + 2));
  }
  EXPECT_EQ(Qk({"check"}).out, "");
  // A full page has no free row.
  for (int k = 0; k < 18; ++k) ASSERT_EQ(Qk({"add", "--page", "3", "more", "--", "true"}).status, 0);
  QkRun full = Qk({"add", "--page", "3", "one more", "--", "true"});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("page 3 of"), std::string::npos) << full.err;
}

TEST_F(ShellTools, ImportedSourcesMakeACleanLibrary) {
  const std::string apps = root + "/apps";
  mkdir(apps.c_str(), 0755);
  WriteAll(apps + "/a.desktop", "[Desktop Entry]\nType=Application\nName=Percent\n"
                                "Exec=sh -c \"echo 100%% >\\\\\"$QKDRIVE_A/PCT.TXT\\\\\"\" %U\nCategories=Utility;\n");
  WriteAll(apps + "/b.desktop", "[Desktop Entry]\nType=Application\nName=Browser\nExec=/usr/bin/true %u\n"
                                "Categories=Network;WebBrowser;\n");
  WriteAll(apps + "/c.desktop", "[Desktop Entry]\nType=Application\nName=Hidden one\nExec=true\nNoDisplay=true\n");
  WriteAll(root + "/tools.tsv", "# mine\nDisk free\tdf -h\n\nUptime\tuptime\n");
  WriteAll(root + "/menu", "shell_patterns=0\n# mc\ne       Edit it\n\tvi %f\n+ t r\nl       List\n\tls -l %d\n");
  QkRun imp = Qk({"import", "--into", "A:\\IMP.LB", root + "/apps", root + "/tools.tsv", root + "/menu"});
  ASSERT_EQ(imp.status, 0) << imp.err;
  EXPECT_EQ(imp.out, "imported 6 items on 5 pages into " + drive + "/IMP.LB\n");
  QkRun check = Qk({"check", "A:\\IMP.LB"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "");

  env["QKLIB"] = "A:\\IMP.LB";
  ASSERT_EQ(QkWithEvents("snap p1\nkey F2\nsnap p2\nkey F3\nsnap p3\nkey F4\nsnap p4\nkey F5\nsnap p5\nkey ESC\n").status, 0);
  const struct {
    const char* snap;
    int row;
    const char* title;
  } shown[] = {{"p1", 1, "Percent"}, {"p2", 1, "Browser"}, {"p3", 1, "Disk free"}, {"p4", 1, "Uptime"},
               {"p5", 1, "Edit it"}, {"p5", 2, "List"}};
  for (const auto& s : shown) EXPECT_NE(SnapRow(s.snap, s.row).find(s.title), std::string::npos) << s.title;
  const std::string list = Qk({"list", "--format", "tsv"}).out;
  EXPECT_NE(list.find("E\t80\t5:1\tF5 Shift+F1\tMC\tEdit it\tvi %1\n"), std::string::npos) << list;
  EXPECT_NE(list.find("\t200\t-\tXFER\tEDITOR\t"), std::string::npos);
  EXPECT_EQ(list.find("Hidden"), std::string::npos);
  // The field code is gone, "%%" reaches the shell as "%".
  EXPECT_EQ(Qk({"run", "001"}).status, 0);
  EXPECT_EQ(ReadAll(drive + "/PCT.TXT"), "100%\n");

  // Never over an existing library without --force, then with its backup.
  const std::string first = ReadAll(drive + "/IMP.LB");
  EXPECT_EQ(Qk({"import", "--into", "A:\\IMP.LB", root + "/menu"}).status, 1);
  EXPECT_EQ(ReadAll(drive + "/IMP.LB"), first);
  EXPECT_EQ(Qk({"import", "--force", "--into", "A:\\IMP.LB", root + "/menu"}).status, 0);
  EXPECT_EQ(ReadAll(drive + "/IMP.BAK"), first);

  // A character without a Shift-JIS code: named, and only --lossy writes.
  WriteAll(root + "/cafe.tsv", "Tea\ttrue\nCafé\ttrue\n");
  QkRun bad = Qk({"import", "--into", "A:\\CAFE.LB", root + "/cafe.tsv"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find(root + "/cafe.tsv:2: 'é' has no Shift-JIS code"), std::string::npos) << bad.err;
  EXPECT_FALSE(Exists(drive + "/CAFE.LB"));
  EXPECT_EQ(Qk({"import", "--lossy", "--into", "A:\\CAFE.LB", root + "/cafe.tsv"}).status, 0);
  EXPECT_NE(ReadAll(drive + "/CAFE.LB").find("/002    Caf?\r\n"), std::string::npos);
}

TEST_F(ShellTools, CompletionLoadsAndOffersLabels) {
  Library(kTwoWords);
  const std::string dir = QK_SOURCE_DIR "/packaging/completion/";
  QkRun bash = Wait(Start({"-c", ". " + dir + "qk.bash; complete -p qk; COMP_WORDS=(qk ru); COMP_CWORD=1; _qk; "
                     "echo \"${COMPREPLY[*]}\"; COMP_WORDS=(qk run ''); COMP_CWORD=2; _qk; echo \"${COMPREPLY[*]}\""},
                    "", "", "/bin/bash"));
  EXPECT_EQ(bash.status, 0) << bash.err;
  // Labels first, then the libraries in the folder.
  EXPECT_EQ(bash.out, "complete -F _qk qk\nrun\n001 002 003 004 005 MENU.LB\n") << bash.err;
  EXPECT_EQ(Wait(Start({"-n", dir + "_qk"}, "", "", "/usr/bin/zsh")).status, 0);
  EXPECT_EQ(Wait(Start({"-n", dir + "qk.fish"}, "", "", "/usr/bin/fish")).status, 0);
}

TEST_F(ShellTools, FzfRecipeRunsTheChosenItem) {
  Library("010100000000\n*SETUP\n*TOOLS\n/001    date\ndate >A:\\DATE.TXT\n/002    uptime\necho up >A:\\UP.TXT\n");
  QkRun r = Sh("qk list --format tsv | fzf --filter uptime --delimiter '\\t' --with-nth 6 | head -n 1 | cut -f1 | "
               "xargs -r qk run");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(drive + "/UP.TXT"), "up\n");
  EXPECT_FALSE(Exists(drive + "/DATE.TXT"));
}

}  // namespace
}  // namespace qk::test

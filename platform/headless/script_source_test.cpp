/*
 * Runs event scripts through whole passes, over temporary files, inherited descriptors and pipes,
 * and compares what each pass saw. Pass opens a fresh ScriptSource, validates it, takes up to a
 * given number of events, closes it and returns the result as one string. Since no ScriptSource
 * outlives its pass, the place where a later pass goes on must be held by the descriptor or pipe
 * itself. A path holds no such place and starts over.
 */
#include "platform/headless/script_source.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace qk {
namespace {

class ScriptSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
  }

  // The running number keeps the scripts of one test apart (script0, script1), and binary mode
  // keeps CR and LF bytes as given.
  std::string Write(const std::string& text) {
    std::string path = dir_ + "/script" + std::to_string(files_++);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }

  // One pass over an open source: validation, then every event's key word
  // or kind, consuming each as the backend does, up to `take` events.
  std::string Pass(const char* qkinput, int take, ScriptSummary* sum = nullptr) {
    ScriptSource s;
    ScriptSummary local;
    char err[512] = "";
    // The result shows where a pass stopped: "open: " before a failed open, the bare message for a
    // failed validation, "!" before a failure while reading events.
    if (ScriptOpen(s, qkinput, err, sizeof err) != 0) return std::string("open: ") + err;
    if (ScriptValidate(s, sum ? sum : &local, err, sizeof err) != 0) { ScriptClose(s); return err; }
    std::string got;
    ScriptEvent ev;
    // With take 0 the pass only opens, validates and closes. Seeing "<end>" needs one call more
    // than there are events: two events with take 2 give no "<end>", and ScriptConsumeAll is not
    // reached.
    for (int i = 0; i < take; ++i) {
      int r = ScriptNext(s, &ev, err, sizeof err);
      if (r < 0) { got += std::string("!") + err; break; }
      if (r == 0) { got += "<end>"; ScriptConsumeAll(s); break; }
      ScriptConsume(s);
      got += (ev.kind == EventKind::Key ? std::string(ev.keyWord) : "ev") + "@" + std::to_string(s.lineNo) + " ";
    }
    ScriptClose(s);
    return got;
  }

  qk::test::TempDir temp_{"qkscript"};
  std::string dir_;
  int files_ = 0;
};

TEST_F(ScriptSourceTest, PathIsReadFromItsStartEveryTime) {
  std::string p = Write("# start\nkey A\n\nkey B\r\nwait 1\n");
  EXPECT_EQ(Pass(p.c_str(), 9), "A@2 B@4 ev@5 <end>");
  EXPECT_EQ(Pass(p.c_str(), 1), "A@2 ");
  EXPECT_EQ(Pass(p.c_str(), 1), "A@2 ");
}

TEST_F(ScriptSourceTest, NoScriptIsAnEmptyOne) {
  EXPECT_EQ(Pass(nullptr, 3), "<end>");
  EXPECT_EQ(Pass("", 3), "<end>");
  EXPECT_EQ(Pass(Write("").c_str(), 3), "<end>");
  EXPECT_EQ(Pass(Write("key A").c_str(), 3), "A@1 <end>");  // no LF at the end
}

TEST_F(ScriptSourceTest, BadLineStopsTheRunBeforeItStarts) {
  struct {
    const char* script;
    const char* line;
  } cases[] = {
      {"key FOO\n", "line 1:"},
      {"key A\n# fine\n\nkey A 0\n", "line 4:"},
      {"key A\r\nsnap ../x\r\n", "line 2:"},
      {"key A\nkey B\njump\n", "line 3:"},
      {"key A\nkey B\nwait x", "line 3:"},
  };
  for (const auto& c : cases) {
    std::string got = Pass(Write(c.script).c_str(), 9);
    EXPECT_NE(got.find(c.line), std::string::npos) << c.script << " -> " << got;
    EXPECT_EQ(got.find('\n'), std::string::npos) << got;
    EXPECT_EQ(got.find("A@"), std::string::npos) << "no event may be read: " << got;
  }
}

TEST_F(ScriptSourceTest, SummaryTellsOfMouseAndSnapshots) {
  ScriptSummary sum;
  Pass(Write("key A\n").c_str(), 0, &sum);
  EXPECT_FALSE(sum.hasMouse);
  EXPECT_FALSE(sum.hasSnap);
  Pass(Write("key A\nmouse 1 1\nsnap x\n").c_str(), 0, &sum);
  EXPECT_TRUE(sum.hasMouse);
  EXPECT_TRUE(sum.hasSnap);
}

// A value made of digits names a descriptor, even 99999999999999, which does not fit a 32-bit int.
TEST_F(ScriptSourceTest, MissingPathOrClosedDescriptor) {
  EXPECT_NE(Pass((dir_ + "/none").c_str(), 1).find("open: qk: QKINPUT: cannot open"), std::string::npos);
  EXPECT_NE(Pass("987", 1).find("descriptor 987, which is not open"), std::string::npos);
  EXPECT_NE(Pass("99999999999999", 1).find("not open"), std::string::npos);
  EXPECT_NE(Pass(dir_.c_str(), 1).find("is a folder"), std::string::npos);
}

// Each pass takes exactly the lines it used: the next one, on the same
// descriptor, goes on after them with the line numbers of the whole file.
TEST_F(ScriptSourceTest, DescriptorPassesTakeTurns) {
  std::string p = Write("mouse 5 5\nkey A\n# two\nkey B\nkey C\n\n# trailing\n");
  int fd = open(p.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string q = std::to_string(fd);
  EXPECT_EQ(Pass(q.c_str(), 2), "ev@1 A@2 ");
  // 10 bytes for the mouse line and 6 for the key line; the comment after them is left to the next
  // pass.
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 16);  // just after "key A\n"
  ScriptSummary sum;
  EXPECT_EQ(Pass(q.c_str(), 1, &sum), "B@4 ");
  EXPECT_TRUE(sum.hasMouse) << "a mouse line already used still makes a driver";
  EXPECT_EQ(Pass(q.c_str(), 0), "");  // a pass that takes nothing moves nothing
  EXPECT_EQ(Pass(q.c_str(), 5), "C@5 <end>");
  // Reaching the end also takes the empty line and the trailing comment, so the offset equals the
  // file size.
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(std::string("mouse 5 5\nkey A\n# two\nkey B\nkey C\n\n# trailing\n").size()));
  EXPECT_EQ(Pass(q.c_str(), 5), "<end>");
  close(fd);
}

TEST_F(ScriptSourceTest, PipeIsReadOneLineAtATime) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string text = "key A\n\n# c\nkey B\nkey C\nbogus line\n";
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // With the write end closed, the last pass meets the end of the pipe instead of waiting for
  // more.
  close(fds[1]);
  std::string q = std::to_string(fds[0]);
  // Nothing is read ahead, so the bad line stops only the pass that meets it.
  EXPECT_EQ(Pass(q.c_str(), 1), "A@1 ");
  EXPECT_EQ(Pass(q.c_str(), 2), "B@3 C@4 ");  // a new pass counts lines from where it starts
  std::string last = Pass(q.c_str(), 2);
  EXPECT_EQ(last.rfind("!qk: QKINPUT line 1: not an event: bogus line", 0), 0u) << last;
  // The bad line had already left the pipe when it was refused, so it does not come up again.
  EXPECT_EQ(Pass(q.c_str(), 2), "<end>");
  close(fds[0]);
}

TEST_F(ScriptSourceTest, OverlongPipeLineIsBad) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string q = std::to_string(fds[0]);
  std::string text = "key A\nkey " + std::string(kScriptLineMax + 10, 'x') + "\nkey B\n";
  // A child does the writing, since a text larger than the pipe's capacity would block a single
  // process before it got to read.
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    ssize_t w = write(fds[1], text.data(), text.size());
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    _exit(w == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // While the parent held its own copy of the write end, its reads would never see the end.
  close(fds[1]);
  std::string got = Pass(q.c_str(), 3);
  EXPECT_EQ(got.rfind("A@1 !qk: QKINPUT line 2: line too long", 0), 0u) << got;
  // The rest of the overlong line was read up to its LF, so the next pass begins cleanly at key B.
  EXPECT_EQ(Pass(q.c_str(), 3), "B@1 <end>");
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace qk

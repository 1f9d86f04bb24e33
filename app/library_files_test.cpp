// The library on disk: open, load, resume record, rewrite and page load.
#include "library/rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "app/mouse.h"
#include "app/restart.h"
#include "core/messages.h"
#include "tests/support/file_fixture.h"
#include "tests/support/temp_dir.h"

namespace qk {
namespace {

using test::LibText;
using PassResult = test::InProcessEnd;
using test::Text;

// The DOS name of the file that the tests reach from the host side as "MENU.LB" through Put and
// Get.
constexpr char kLib[] = "A:\\MENU.LB";

bool Shows(const PassResult& r, const std::string& msg) { return r.Shows(msg); }

// Shared steps for tests that work on real files in a temporary root. A rewrite test puts the
// files in place, loads the library, selects an item and takes Record() before Run, so that the
// expected record comes from the same state the rewrite starts from.
class LibraryFiles : public test::FileTest {
 protected:
  // Four sections, numbered from 0: SETUP, TOOLS, GAMES and LAST. The first line is a resume
  // record, and the last byte is the end mark, which is why tests that extend the library call
  // pop_back first and add the mark again afterwards.
  std::string Sample() {
    return LibText({"0201014000C8", "#52 12", "*SETUP", "*TOOLS", "/001    EDIT", "ED %1", "/002    LIST",
                    "DIR", "*GAMES", "/003    PLAY", "GO", "*LAST", "/004    END", "BYE"});
  }
  // The record a rewrite writes when the selection is page 1, row 3 and
  // the pointer stays where the record had it.
  void Select(int page, int row) {
    p->sel.currentPage = page;
    p->sel.currentRow = row;
    // A page holds 20 items and its first one is on row 2, so page 1, row 3 gives index 21 and
    // page 0, row 4 gives index 2. The three fields must agree, because Record() reads page and
    // row, not the index.
    p->sel.selectedIndex = page * 20 + row - 2;
  }
  // The page load as the main loop runs it: the new library, then the
  // rewrite's finish.
  void LoadPage(int section) {
    // PageLoad leaves the rewrite open, so RewriteFinish has to follow it; the two together end
    // the pass with code 0 when they succeed.
    PageLoad(*p, section);
    RewriteFinish(*p);
  }
  // The twelve bytes a writer of the record puts over line 1 now.
  std::string Record() {
    const RecordPointer at = PointerForRecord(*p);
    uint8_t rec[12];
    BuildResumeRecord(p->sel.currentPage, p->sel.currentRow, at.x, at.y, rec);
    // The record has no terminating zero, so the length is given.
    return std::string(reinterpret_cast<char*>(rec), 12);
  }
};

TEST_F(LibraryFiles, LoadFromAFileMatchesTheByteRules) {
  std::string big = Sample();
  // The end mark is taken off, items are added until the library is longer than the load accepts,
  // and the mark goes back at the very end. Left in the middle, it would end the library before
  // the filler.
  big.pop_back();
  while (big.size() < 60000) big += "/ABC    FILLER ITEM\r\nBODY LINE\r\n";
  big += '\x1A';
  Put("MENU.LB", big);
  OpenAndLoad(kLib);
  EXPECT_EQ(p->lib.fileSize, big.size());
  EXPECT_TRUE(p->lib.truncated);
  // A second program loads the same bytes from memory. The two images are compared over their full
  // size, so a difference behind loadedEnd would show as well.
  auto q = test::NewProgram();
  LoadLibraryBytes(*q, reinterpret_cast<const uint8_t*>(big.data()), big.size());
  EXPECT_EQ(p->lib.loadedEnd, q->lib.loadedEnd);
  EXPECT_EQ(std::memcmp(p->lib.image, q->lib.image, kImageSize), 0);
  EXPECT_EQ(p->lib.handle, p->life.handles[kLibraryHandle]);
  // The record starts with 0201: page 02 counts from 1 and is page 1, and 01 is row 2, so the
  // index is 1 * 20 + 2 - 2 = 20.
  EXPECT_EQ(p->sel.selectedIndex, 20);
}

TEST_F(LibraryFiles, AReadErrorWhileLoadingIsNoShortLibrary) {
  std::string big = Sample();
  big.pop_back();
  while (big.size() < 5000) big += "/ABC    FILLER ITEM\r\n";
  big += '\x1A';
  // The first read fails with nothing loaded, the third with part of the library already in
  // memory. Both must end with the read error and not pass for a library that is merely short.
  for (uint32_t at : {1u, 3u}) {
    SCOPED_TRACE(at);
    Reset({});
    Put("MENU.LB", big);
    p->m.dos.faults.op = DosOp::Read;
    p->m.dos.faults.at = at;
    PassResult r = Run([&] { OpenAndLoad(kLib); });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Shows(r, "READ ERROR !!")) << r.message;
    // The comparison starts behind the twelve bytes of the resume record, so it says nothing about
    // those and demands that the rest is unchanged.
    EXPECT_EQ(Get("MENU.LB").substr(12), big.substr(12));
  }
}

TEST_F(LibraryFiles, OpeningFailures) {
  // QKLIB unset: the placeholder is opened and fails.
  Reset({});
  PassResult r = Run([&] {
    TakePathsFromEnv(*p);
    ApplyCommandLine(*p);
    OpenLibrary(*p);
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(Shows(r, Text(kJapaneseTexts.noLibrary))) << r.message;
  EXPECT_FALSE(Get("QK$.BAT").empty());  // the end variant

  // A selector whose variable is unset.
  Reset({"QKLIB=A:\\MENU.LB"}, {"x"});
  // The library that QKLIB names does exist here. The unset QK_X must still lead to the
  // placeholder, with no falling back to QKLIB.
  Put("MENU.LB", Sample());
  r = Run([&] {
    TakePathsFromEnv(*p);
    ApplyCommandLine(*p);
    EXPECT_STREQ(p->paths.libPath, "_._");
    OpenLibrary(*p);
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(Shows(r, Text(kJapaneseTexts.noLibrary))) << r.message;

  // A path without a folder.
  Reset({"QKLIB=menu.lb"});
  r = Run([&] {
    TakePathsFromEnv(*p);
    ApplyCommandLine(*p);
    // The path is replaced by hand to get one without a backslash, and libPathLen must follow it:
    // "MENU.LB" has 7 characters. DerivePageDirectory then finds no folder to take and ends with
    // an error.
    std::strcpy(p->paths.libPath, "MENU.LB");
    p->paths.libPathLen = 7;
    DerivePageDirectory(*p);
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(Shows(r, "ERROR !!")) << r.message;
}

TEST_F(LibraryFiles, CommandLineFormsAndTheEmptiedRunBatch) {
  struct Case {
    std::vector<std::string> args;
    const char* lib;
    bool emptied;
  };
  // The last case gives a path in place of a selector, and that form leaves the run batch alone.
  // The three others empty it.
  const Case cases[] = {
      {{}, "A:\\MENU.LB", true},
      {{""}, "A:\\MENU.LB", true},  // the launcher's call without an argument
      {{"b"}, "A:\\SUB\\OTHER.LB", true},
      {{"a:\\sub\\other.lb"}, "A:\\SUB\\OTHER.LB", false},
  };
  // Folder and libraries have lower-case names on the host while the DOS paths are upper case, so
  // the opens succeed only if the lookup ignores case.
  mkdir(Host("sub").c_str(), 0755);
  for (const auto& c : cases) {
    Reset({"QKLIB=a:\\menu.lb", "QK_B=a:\\sub\\other.lb", "QKTMP=A:\\SUB\\"}, c.args);
    Put("sub/QK$.BAT", "OLD CONTENT\r\n");
    Put("sub/other.lb", Sample());
    Put("menu.lb", Sample());
    PassResult r = Run([&] {
      TakePathsFromEnv(*p);
      ApplyCommandLine(*p);
      OpenLibrary(*p);
    });
    // The code is -2 when the body of Run comes back without having ended the program, which is
    // what lets the test go on with p afterwards.
    EXPECT_EQ(r.code, -2) << r.message;
    EXPECT_STREQ(p->paths.libPath, c.lib);
    EXPECT_STREQ(p->paths.runBatchPath, "A:\\SUB\\QK$.BAT");
    // Emptied once the menu is up (the first input poll), not on the way.
    EXPECT_EQ(Get("sub/QK$.BAT"), "OLD CONTENT\r\n");
    InputPoll(p->m, PollKind::Key);
    EXPECT_EQ(Get("sub/QK$.BAT").empty(), c.emptied);
    EXPECT_EQ(p->life.handles[kRunBatchStart] != 0, c.emptied);
    EXPECT_NE(p->lib.handle, 0);
  }
}

// Only the second and third bytes of the tail decide the form and the
// selector; blanks before the argument are not skipped.
TEST_F(LibraryFiles, SelectorAtItsFixedPlace) {
  struct Case {
    std::string tail;
    const char* lib;
  };
  const Case cases[] = {
      {"", "A:\\MENU.LB"},              // no argument: QKLIB stays
      {"   ", "A:\\MENU.LB"},           // blanks only
      {" b", "A:\\OTHER.LB"},           // lower case selects QK_B
      {" bc:\\x.lb", "A:\\OTHER.LB"},  // no colon in the third place: the rest is ignored
      {"  b", "_._"},                   // the blank in the second place is the selector
      {"  b:\\x.lb", "_._"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.tail + "]");
    Reset({"QKLIB=a:\\menu.lb", "QK_B=a:\\other.lb", "QKTMP=A:\\"});
    Dos& d = p->m.dos;
    // The tail is built by hand, because the position of the blanks is what matters: a count, the
    // text, then a CR that the count leaves out. " b" becomes 2, ' ', 'b', CR.
    d.tail[0] = static_cast<uint8_t>(c.tail.size());
    std::memcpy(d.tail + 1, c.tail.data(), c.tail.size());
    d.tail[1 + c.tail.size()] = '\r';
    PassResult r = Run([&] { ApplyCommandLine(*p); });
    EXPECT_EQ(r.code, -2) << r.message;
    EXPECT_STREQ(p->paths.libPath, c.lib);
    // The handle is set even where the library path became the placeholder, so a bad selector does
    // not change how the run batch is treated.
    EXPECT_NE(p->life.handles[kRunBatchStart], 0);  // forms 1 and 2 empty the run batch
  }
}

TEST_F(LibraryFiles, RunBatchThatCannotBeCreated) {
  Reset({"QKLIB=A:\\MENU.LB", "QKTMP=A:\\NOWHERE\\"});
  // The library is in place, so the missing folder in QKTMP is the one thing that can fail.
  Put("MENU.LB", Sample());
  PassResult r = Run([&] {
    TakePathsFromEnv(*p);
    ApplyCommandLine(*p);
  });
  EXPECT_EQ(r.code, -1);  // the end keeps asking for a key until the folder takes the file
  EXPECT_TRUE(Shows(r, Text(kJapaneseTexts.runBatchNotCreated))) << r.message;
}

TEST_F(LibraryFiles, ResumeRecordOnlyOverARecordLine) {
  struct Case {
    std::string bytes;
    bool written;
  };
  // Just the first case starts with a full twelve-digit record. "0101" begins like one but its
  // line is too short, and overwriting twelve bytes there would run into the item below.
  const Case cases[] = {
      {LibText({"0101000000C8", "/001    A"}), true},
      {LibText({"#52 12", "/001    A"}), false},
      {LibText({"MY OWN FIRST LINE", "/001    A"}), false},
      {LibText({"0101", "/001    A"}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    Reset({});
    Put("MENU.LB", c.bytes);
    OpenAndLoad(kLib);
    Select(2, 5);
    // The call returns true also when it leaves the first line alone; a line that is no record is
    // not an error.
    ASSERT_TRUE(WriteResumeRecord(*p, p->lib.handle, 12, PointerForRecord(*p)));
    std::string expect = c.bytes;
    if (c.written) expect.replace(0, 12, Record());
    // Page 2 is written as 03 and row 5 as 04.
    EXPECT_EQ(Record().substr(0, 4), "0304");
    EXPECT_EQ(Get("MENU.LB"), expect);
    // The short form writes the first four bytes, page and row. They are already in the file from
    // the call before, so the expected content stays the same.
    ASSERT_TRUE(WriteResumeRecord(*p, p->lib.handle, 4, PointerForRecord(*p)));
    EXPECT_EQ(Get("MENU.LB"), expect);
  }
}

TEST_F(LibraryFiles, RewriteKeepsABackupAndRestarts) {
  const std::string old = Sample();
  Put("MENU.LB", old);
  // An older backup is in the way on purpose: the rewrite must replace it with the library as it
  // was.
  Put("MENU.BAK", "AN OLDER BACKUP\r\n\x1A");
  OpenAndLoad(kLib);
  Select(0, 4);
  const std::string rec = Record();
  PassResult r = Run([&] { LibraryRewrite(*p); });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Get("MENU.BAK"), old);
  // The position must be 0, so the SET line is the first thing the run batch does.
  EXPECT_EQ(Get("QK$.BAT").find("SET QKLIB=A:\\MENU.LB\r\n"), 0u) << Get("QK$.BAT");
  std::string expect = old;
  expect.replace(0, 12, rec);
  EXPECT_EQ(rec.substr(0, 4), "0103");
  EXPECT_EQ(Get("MENU.LB"), expect);
  // The message on a cleared screen at row 10, column 30 as the console
  // counts them from 1; cursor and function-key row hidden, the cursor home.
  const std::string row10 = r.screen.substr(9 * 81, 80);
  // A screen row takes 81 bytes, 80 cells and a separator, so row 10 starts at 9 * 81 and column
  // 30 at offset 29. The message is eight double-byte characters, 16 cells.
  EXPECT_EQ(row10.substr(29, 16), Text(Sjis(u8"変換中です．．．"))) << row10;
  for (int row = 0; row < 25; ++row) {
    if (row == 9) continue;
    EXPECT_EQ(r.screen.substr(row * 81, 80), std::string(80, ' ')) << row;
  }
  EXPECT_FALSE(p->m.con.cursorShown);
  EXPECT_FALSE(p->m.con.fkeyRowShown);
  EXPECT_EQ(p->m.con.row, 0);
  EXPECT_EQ(p->m.con.col, 0);
}

TEST_F(LibraryFiles, RewriteOfDifferentLibraries) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t keep;  // bytes of the old file the new one holds (record aside)
    bool endMark;  // an end mark is added after the kept bytes
  };
  std::string big = Sample();
  big.pop_back();
  size_t lastItemInImage = 0;
  while (big.size() < 60000) {
    // This keeps the start of the last item that begins below 57344. Items are 32 bytes long and
    // follow 129 bytes of sample, so it is 57313; that item would end at 57345, one byte too far.
    // The rewrite is expected to drop it whole and to put an end mark there.
    if (big.size() < 57344) lastItemInImage = big.size();
    big += "/ABC    FILLER ITEM\r\nBODY LINE\r\n";
  }
  big += '\x1A';
  std::string junk = Sample() + "JUNK AFTER THE MARK";
  std::string blocks = Sample();
  blocks.pop_back();
  while (blocks.size() < 3000) blocks += "REM FILL\r\n";
  blocks += '\x1A';
  // With 3010 bytes so far, 3010 % 1024 is 962 and 134 bytes are added. The total of 3144 lies 72
  // bytes past the block that holds the end mark, so the last block has no mark in it.
  blocks += std::string(1096 - blocks.size() % 1024, 'z');  // past the end mark, ends a whole block later
  std::string noMark = Sample();
  noMark.pop_back();
  // Together the cases show where the copy stops. An end mark in the last block cuts off what
  // follows it, one in an earlier block does not, and a library that had no mark does not gain
  // one.
  const Case cases[] = {
      {"truncated at load", big, lastItemInImage, true},
      {"junk after the end mark in the last block", junk, Sample().size(), false},
      {"bytes after the end mark in whole blocks", blocks, blocks.size(), false},
      {"a library without an end mark", noMark, noMark.size(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset({});
    Put("MENU.LB", c.bytes);
    OpenAndLoad(kLib);
    Select(1, 2);
    const std::string rec = Record();
    PassResult r = Run([&] { LibraryRewrite(*p); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(Get("MENU.BAK"), c.bytes);
    std::string expect = c.bytes.substr(0, c.keep) + (c.endMark ? "\x1A" : "");
    expect.replace(0, 12, rec);
    EXPECT_EQ(Get("MENU.LB"), expect);
  }
}

TEST_F(LibraryFiles, RewriteFailures) {
  const std::string old = Sample();
  // The `at`th call of one kind fails.
  auto Fault = [](DosOp op, uint32_t at) {
    return [=](test::FileTest&, Program& p) {
      // A fresh DosFaults starts the count again. As arrange runs after OpenAndLoad, `at` counts
      // the calls of the rewrite and not those of the load.
      p.m.dos.faults = DosFaults{};
      p.m.dos.faults.op = op;
      p.m.dos.faults.at = at;
    };
  };
  struct Case {
    const char* what;
    std::function<void(test::FileTest&, Program&)> arrange;
    std::string message;
    bool backedUp;  // the backup was made before the failure
  };
  // The faults follow the order of a rewrite: the first rename makes the backup, then come the
  // create, the content, the record and the flush, which counts as a write, and the second rename
  // puts the new library in place. A step added in between shifts these numbers.
  const Case cases[] = {
      {"the backup name is a folder that cannot go",
       [](test::FileTest& t, Program&) {
         mkdir((t.root + "/MENU.BAK").c_str(), 0755);
         // The file inside keeps the folder from being removed, so the backup name stays taken.
         std::ofstream(t.root + "/MENU.BAK/KEEP", std::ios::binary) << "x";
       },
       "RENAME ERROR !!", false},
      {"the backup cannot be made", Fault(DosOp::Rename, 1), "RENAME ERROR !!", false},
      {"the new library cannot be created", Fault(DosOp::Create, 1), "CREATE ERROR !!", true},
      {"the disk is full", Fault(DosOp::Write, 1), "WRITE ERROR !!", true},
      {"the record cannot be written", Fault(DosOp::Write, 2), "WRITE ERROR !!", true},
      {"the new content cannot be forced to the disk", Fault(DosOp::Write, 3), "WRITE ERROR !!", true},
      {"the new library cannot replace the old", Fault(DosOp::Rename, 2), "RENAME ERROR !!", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset({});
    // The first case leaves a folder of this name with a file in it; without this step the later
    // cases would fail at the backup too.
    std::filesystem::remove_all(Host("MENU.BAK"));
    Put("MENU.LB", old);
    OpenAndLoad(kLib);
    c.arrange(*this, *p);
    PassResult r = Run([&] { LibraryRewrite(*p); });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Shows(r, c.message)) << r.message;
    EXPECT_EQ(r.message.find(Text(Sjis(u8"変換中です．．．"))), std::string::npos);
    // The library keeps its name and its content whatever failed, and no
    // half-made new library is left beside it.
    EXPECT_EQ(Get("MENU.LB"), old);
    EXPECT_FALSE(Exists("MENU.$$$"));
    if (c.backedUp) {
      EXPECT_EQ(Get("MENU.BAK"), old);
    }
  }
}

// Stops the process at every DOS call of a rewrite in turn: at each point
// the library holds the old content or the new, whole.
TEST_F(LibraryFiles, AKilledRewriteLosesNothing) {
  const std::string old = Sample();
  for (int kind = 0; kind < 2; ++kind) {
    std::string now;  // the library after the rewrite
    // The loop has no limit of its own. It ends at the first `at` beyond the last DOS call, where
    // the stop is not reached and the rewrite runs to its end.
    for (uint32_t at = 0;; ++at) {
      SCOPED_TRACE(testing::Message() << (kind ? "page load" : "rewrite") << ", stop at call " << at);
      Reset({});
      Put("MENU.LB", old);
      Put("GAMES.LB", "*GAMES\r\n/009    NEW\r\nRUN\r\n\x1A");
      OpenAndLoad(kLib);
      p->m.dos.faults = DosFaults{};
      p->m.dos.faults.at = at;
      p->m.dos.faults.stop = true;
      PassResult r = Run([&] {
        // A page load that succeeds ends the pass itself, so LibraryRewrite is not reached after
        // it; it is the step under test when kind is 0.
        if (kind) LoadPage(2);
        LibraryRewrite(*p);
      });
      // With `at` at 0 nothing is stopped. This run must come first, because its result is the new
      // content that the stopped runs are compared with.
      if (at == 0) {
        ASSERT_EQ(r.code, 0);
        now = Get("MENU.LB");
        continue;
      }
      // 137 is the code of a stopped run. The library must then be one of the two whole contents;
      // the backup is left out, since it may not exist yet.
      if (r.code == 137) {
        EXPECT_TRUE(Get("MENU.LB") == old || Get("MENU.LB") == now);
        continue;
      }
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(Get("MENU.BAK"), old);
      // Guards the loop itself: if the stop did not work, the run with `at` 1 would finish
      // normally and the test would pass without having stopped anything.
      EXPECT_GT(at, 4u);
      break;
    }
  }
}

TEST_F(LibraryFiles, PageLoadSplicesTheSection) {
  const std::string old = Sample();
  struct Case {
    const char* what;
    int section;
    std::string pageFile;
    std::string expect;
  };
  auto lib = [](std::initializer_list<std::string> l) { return LibText(l); };
  // The section is replaced together with its page line, so *TOOLS2 takes the place of *TOOLS.
  // What the page file lacks at its end, the CR LF or the end mark, is supplied; otherwise the
  // next page line would be joined to its last line.
  const Case cases[] = {
      {"a middle section", 1, "*TOOLS2\r\n/001    NEW\r\nNEWBODY\r\n\x1A",
       lib({"0201014000C8", "#52 12", "*SETUP", "*TOOLS2", "/001    NEW", "NEWBODY", "*GAMES", "/003    PLAY", "GO",
            "*LAST", "/004    END", "BYE"})},
      {"the first section", 0, "*START\r\n\x1A",
       lib({"0201014000C8", "#52 12", "*START", "*TOOLS", "/001    EDIT", "ED %1", "/002    LIST", "DIR", "*GAMES",
            "/003    PLAY", "GO", "*LAST", "/004    END", "BYE"})},
      {"the last section present, followed by nothing", 3, "*LAST\r\n/005    ONE\r\n\x1A",
       lib({"0201014000C8", "#52 12", "*SETUP", "*TOOLS", "/001    EDIT", "ED %1", "/002    LIST", "DIR", "*GAMES",
            "/003    PLAY", "GO", "*LAST", "/005    ONE"})},
      {"a page file without an end mark", 1, "*T\r\n/001    X\r\n",
       lib({"0201014000C8", "#52 12", "*SETUP", "*T", "/001    X", "*GAMES", "/003    PLAY", "GO", "*LAST",
            "/004    END", "BYE"})},
      {"a page file whose last line has no CR LF", 1, "*T\r\n/001    X\x1A",
       lib({"0201014000C8", "#52 12", "*SETUP", "*T", "/001    X", "*GAMES", "/003    PLAY", "GO", "*LAST",
            "/004    END", "BYE"})},
      {"the last section without an end mark in the page file", 3, "*LAST\r\n/005    ONE",
       lib({"0201014000C8", "#52 12", "*SETUP", "*TOOLS", "/001    EDIT", "ED %1", "/002    LIST", "DIR", "*GAMES",
            "/003    PLAY", "GO", "*LAST", "/005    ONE"})},
      {"an empty page file removes the section", 2, "",
       lib({"0201014000C8", "#52 12", "*SETUP", "*TOOLS", "/001    EDIT", "ED %1", "/002    LIST", "DIR", "*LAST",
            "/004    END", "BYE"})},
  };
  // Indexed by section: the page file is looked up under the name on the section's present page
  // line, not under the name inside the new file.
  const char* names[] = {"SETUP.LB", "TOOLS.LB", "GAMES.LB", "LAST.LB"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset({});
    Put("MENU.LB", old);
    Put(names[c.section], c.pageFile);
    OpenAndLoad(kLib);
    Select(1, 3);
    const std::string rec = Record();
    PassResult r = Run([&] { LoadPage(c.section); });
    EXPECT_EQ(r.code, 0) << r.message;
    EXPECT_EQ(Get("MENU.BAK"), old);
    std::string expect = c.expect;
    expect.replace(0, 12, rec);
    EXPECT_EQ(Get("MENU.LB"), expect);
  }
}

TEST_F(LibraryFiles, PageLoadIntoP12EndsTheLibrary) {
  std::string s = "010100000000\r\n";
  // Thirteen sections, *S0 to *S12, so section 12 is the last one here, and the page file must
  // supply the end of the library.
  for (int k = 0; k < 13; ++k) s += "*S" + std::to_string(k) + "\r\n/" + std::to_string(k) + "      T\r\nBODY\r\n";
  s += '\x1A';
  Put("MENU.LB", s);
  Put("S12.LB", "*S12\r\n/NEW    N\r\n\x1A");
  OpenAndLoad(kLib);
  const std::string rec = Record();
  PassResult r = Run([&] { LoadPage(12); });
  EXPECT_EQ(r.code, 0);
  const size_t cut = s.find("*S12\r\n");
  // Expected are the new record, the old bytes from offset 12 up to the page line of S12, then the
  // page file with its own end mark. The old body of S12 must be gone.
  EXPECT_EQ(Get("MENU.LB"), rec + s.substr(12, cut - 12) + "*S12\r\n/NEW    N\r\n\x1A");
}

TEST_F(LibraryFiles, PageLoadRefusals) {
  const std::string old = Sample();
  struct Case {
    const char* what;
    int section;
    std::function<void(test::FileTest&, Program&)> arrange;
    std::string message;
  };
  // In the second and third case a page file is put in place, so that its absence cannot be the
  // reason for the refusal. The file size is raised in memory alone. Section 5 does not exist and
  // has an empty name, hence the file called ".LB".
  const Case cases[] = {
      {"the page file is missing", 1, [](test::FileTest&, Program&) {}, Text(kJapaneseTexts.noPageFile)},
      {"no room left", 1,
       [](test::FileTest& t, Program& p) {
         std::ofstream(t.root + "/TOOLS.LB", std::ios::binary) << "*TOOLS\r\n\x1A";
         p.lib.fileSize = 56594;
       },
       Text(kJapaneseTexts.noRoom)},
      {"a section without a page line", 5,
       [](test::FileTest& t, Program&) { std::ofstream(t.root + "/.LB", std::ios::binary) << "*X\r\n\x1A"; },
       "ERROR !!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset({});
    Put("MENU.LB", old);
    OpenAndLoad(kLib);
    c.arrange(*this, *p);
    PassResult r = Run([&] { LoadPage(c.section); });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Shows(r, c.message)) << r.message;
    EXPECT_EQ(Get("MENU.LB"), old);
    // These refusals come before the rewrite touches the disk, so there is no backup yet.
    EXPECT_FALSE(Exists("MENU.BAK"));
  }
}

TEST_F(LibraryFiles, PageFileReadErrorKeepsTheLibrary) {
  const std::string old = Sample();
  Put("MENU.LB", old);
  Put("TOOLS.LB", "*TOOLS\r\n/001    NEW\r\n\x1A");
  OpenAndLoad(kLib);
  p->m.dos.faults = DosFaults{};
  p->m.dos.faults.op = DosOp::Read;
  p->m.dos.faults.at = 1;
  PassResult r = Run([&] { LoadPage(1); });
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(Shows(r, "READ ERROR !!")) << r.message;
  EXPECT_EQ(Get("MENU.LB"), old);
  // Unlike a refusal, this failure comes when the backup has been made, so the backup is there and
  // equals the untouched library.
  EXPECT_EQ(Get("MENU.BAK"), old);
  EXPECT_FALSE(Exists("MENU.$$$"));
}

}  // namespace
}  // namespace qk

namespace qk {
namespace {

// The rewrite of a whole file for qk edit: backup and new content, or, when
// a step fails, the old content under its own name and nothing left over.
TEST_F(LibraryFiles, RewriteFileKeepsTheBackupOrLosesNothing) {
  const std::string old = Sample();
  const std::string now = "010100000000\r\n*NEW\r\n\x1a";
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(now.data());
  Message failed{};
  Put("MENU.LB", old);
  // RewriteFile is called without Run: it reports a failure through its result and `failed` and
  // does not end the program.
  ASSERT_TRUE(RewriteFile(p->m, kLib, bytes, static_cast<uint32_t>(now.size()), &failed));
  EXPECT_EQ(Get("MENU.LB"), now);
  EXPECT_EQ(Get("MENU.BAK"), old);
  EXPECT_FALSE(Exists("MENU.$$$"));
  // A page file made anew has no backup.
  ASSERT_TRUE(RewriteFile(p->m, "A:\\NET.LB", bytes, static_cast<uint32_t>(now.size()), &failed));
  EXPECT_EQ(Get("NET.LB"), now);
  // There was no earlier content to keep, and that must not count as a failed backup.
  EXPECT_FALSE(Exists("NET.BAK"));

  struct Case {
    DosOp op;
    uint32_t at;
    const char* message;
  } cases[] = {{DosOp::Create, 1, "CREATE ERROR !!"}, {DosOp::Write, 1, "WRITE ERROR !!"},
               {DosOp::Rename, 2, "RENAME ERROR !!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Put("MENU.LB", old);
    // The backup of the case before is removed, so each case starts from the library alone.
    std::remove(Host("MENU.BAK").c_str());
    p->m.dos.faults = DosFaults{};
    p->m.dos.faults.op = c.op;
    p->m.dos.faults.at = c.at;
    EXPECT_FALSE(RewriteFile(p->m, kLib, bytes, static_cast<uint32_t>(now.size()), &failed));
    // The message text comes with a length, so the string is built from both.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(failed.text), static_cast<size_t>(failed.len)), c.message);
    EXPECT_EQ(Get("MENU.LB"), old);
    EXPECT_FALSE(Exists("MENU.$$$"));
  }
  p->m.dos.faults = DosFaults{};
}

}  // namespace
}  // namespace qk

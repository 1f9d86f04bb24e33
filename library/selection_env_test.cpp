/*
 * Checks how paths travel from the DOS environment block and the command tail into the program's
 * path fields. Small helpers lay out the block and the tail as bytes in the machine's Dos, and the
 * code under test then reads them back. Table cases that fill paths build a new program each time,
 * because a refusal leaves flags behind. Where steps are combined, the environment is taken first,
 * as the command line and the opening of the library build on its result.
 */
#include "library/selection_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "tests/support/program_fixture.h"

namespace qk {
namespace {

using test::NewProgram;

// Each entry ends in a NUL and one more NUL ends the block; envLen counts both. A single "A=1"
// gives 3 + 1 + 1 = 5 bytes, and an empty list gives one NUL with envLen 1.
void SetEnv(Dos& d, const std::vector<std::string>& entries) {
  size_t n = 0;
  for (const auto& e : entries) {
    std::memcpy(d.env + n, e.data(), e.size());
    n += e.size();
    d.env[n++] = 0;
  }
  d.env[n++] = 0;
  d.envLen = n;
}

// The first byte counts the text without its closing CR, so " a:" is stored as 3, the three
// characters, then CR. The text must fit a one-byte count.
void SetTail(Dos& d, const std::string& text) {
  d.tail[0] = static_cast<uint8_t>(text.size());
  std::memcpy(d.tail + 1, text.data(), text.size());
  d.tail[1 + text.size()] = '\r';
}

// cap may be at most 64, the size of buf. A value that was not found comes back as an empty
// string, so callers need found to tell it from an empty value.
std::string Lookup(const Dos& d, const char* name, bool upper, bool* found, int* len, int cap = 40) {
  char buf[64];
  std::memset(buf, '?', sizeof buf);
  // This bounds the string built below even if no NUL were copied; the '?' filling would then show
  // up in the comparison.
  buf[cap - 1] = 0;
  *found = EnvLookup(d, name, buf, cap, upper, len);
  return *found ? std::string(buf) : std::string();
}

TEST(UpperCase, ShiftJisAware) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"a:\\menu.lb", "A:\\MENU.LB"},
      {"\x83" "a" "b", "\x83" "a" "B"},       // the second byte of a two-byte character stays
      {"\x9F" "z" "\xE0" "q" "x", "\x9F" "z" "\xE0" "q" "X"},
      {"\xEA" "a" "a", "\xEA" "a" "A"},
      {"\xEB" "a", "\xEB" "A"},               // not a lead byte for this rule
      {"\x80" "a" "\xA0" "b", "\x80" "A" "\xA0" "B"},
  };
  for (const auto& c : cases) {
    // The flag carries from one byte to the next, so it starts afresh for each string. In 83 'a'
    // 'b' the first byte sets it, 'a' passes unchanged as the second half, and 'b' is upper-cased.
    bool lead = false;
    std::string got;
    for (char ch : c.in) got += static_cast<char>(UpperCaseByte(static_cast<uint8_t>(ch), lead));
    EXPECT_EQ(got, c.out) << c.in;
  }
}

TEST(EnvLookup, MatchesTheWholeName) {
  auto p = NewProgram();
  Dos& d = p->m.dos;
  // One name ends in QKLIB and another begins with it, and neither may match. Of the two exact
  // entries the first one wins.
  SetEnv(d, {"XQKLIB=a:\\wrong.lb", "QKLIBX=a:\\wrong2.lb", "QKLIB=a:\\menu\x83" "a.lb", "QKLIB=a:\\second.lb",
             "QKTMP=c:\\tmp\\", "EMPTY="});
  bool found;
  int len;
  EXPECT_EQ(Lookup(d, "QKLIB=", true, &found, &len), "A:\\MENU\x83" "a.LB");
  EXPECT_TRUE(found);
  // The length is in bytes: 3 for the drive and backslash, 4 for MENU, 2 for the two-byte
  // character and 3 for .LB.
  EXPECT_EQ(len, 12);
  EXPECT_EQ(Lookup(d, "QKTMP=", false, &found, &len), "c:\\tmp\\");
  EXPECT_EQ(len, 7);
  Lookup(d, "EMPTY=", false, &found, &len);
  EXPECT_TRUE(found);
  // Present but empty and absent both give length 0; only the return value tells them apart.
  EXPECT_EQ(len, 0);
  Lookup(d, "QK_A=", true, &found, &len);
  EXPECT_FALSE(found);
  EXPECT_EQ(len, 0);
}

TEST(EnvLookup, RefusesValuesThatDoNotFitOrHoldControlBytes) {
  auto p = NewProgram();
  Dos& d = p->m.dos;
  // 3 + 36 = 39 characters, which with the NUL exactly fill the 40 bytes of cap. LONG40 has one
  // character more and must be refused.
  const std::string v39 = "A:\\" + std::string(36, 'X');
  SetEnv(d, {"OK39=" + v39, "LONG40=" + v39 + "Y", "CRLF=A:\\X\r\nECHO HI", "TAB=A:\\\tX"});
  bool found;
  int len;
  EXPECT_EQ(Lookup(d, "OK39=", true, &found, &len), v39);
  for (const char* name : {"LONG40=", "CRLF=", "TAB="}) {
    SCOPED_TRACE(name);
    Lookup(d, name, true, &found, &len);
    EXPECT_FALSE(found);
    EXPECT_EQ(len, -1);
  }
}

TEST(EnvLookup, AnUnendedBlockStaysInBounds) {
  auto p = NewProgram();
  Dos& d = p->m.dos;
  // No NUL stands anywhere in the block, so the search can end only by envLen.
  std::memset(d.env, 'Q', sizeof d.env);
  d.envLen = sizeof d.env;
  bool found;
  int len;
  Lookup(d, "QKLIB=", true, &found, &len);
  EXPECT_FALSE(found);
}

TEST(TakePathsFromEnv, BatchDirectoryAndLibrary) {
  struct Case {
    std::vector<std::string> env;
    const char* lib;
    const char* launcher;
    const char* runBatch;
  };
  // The library path is upper-cased while the batch directory keeps its case. In the last case 3 +
  // 24 = 27 characters is the longest directory accepted, and only its length is checked.
  const Case cases[] = {
      {{}, "_._", "A:\\QK.BAT", "A:\\QK$.BAT"},
      {{"QKLIB=a:\\menu.lb", "QKTMP=b:\\tmp\\"}, "A:\\MENU.LB", "b:\\tmp\\QK.BAT", "b:\\tmp\\QK$.BAT"},
      {{"QKTMP=" + std::string("C:\\") + std::string(24, 'd')}, "_._", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto p = NewProgram();
    SetEnv(p->m.dos, c.env);
    TakePathsFromEnv(*p);
    EXPECT_STREQ(p->paths.libPath, c.lib);
    EXPECT_EQ(p->paths.libPathLen, static_cast<int>(std::strlen(c.lib)));
    if (c.launcher) {
      EXPECT_STREQ(p->paths.launcherPath, c.launcher);
    } else {
      EXPECT_EQ(std::strlen(p->paths.batchDir), 27u);
    }
    if (c.runBatch) {
      EXPECT_STREQ(p->paths.runBatchPath, c.runBatch);
    }
  }
}

TEST(TakePathsFromEnv, AnUnusableBatchDirectoryEndsTheStart) {
  // 3 + 25 = 28 characters is one too many. Unlike a bad library value, a bad directory ends the
  // start at once, and no batch path is built from it.
  for (const std::string& dir : {"C:\\" + std::string(25, 'd'), std::string("C:\\TMP\r\n\\")}) {
    auto p = NewProgram();
    SetEnv(p->m.dos, {"QKTMP=" + dir});
    const test::InProcessEnd r = test::RunToEnd(*p, [&] { TakePathsFromEnv(*p); });
    EXPECT_NE(r.code, -2);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.Shows("CREATE ERROR !!")) << r.message;
    EXPECT_TRUE(p->paths.batchDirBad);
    EXPECT_STREQ(p->paths.launcherPath, "");
    EXPECT_STREQ(p->paths.runBatchPath, "");
  }
}

TEST(TakePathsFromEnv, AnUnusableLibraryValueIsRefusedAtOpen) {
  // 3 + 37 = 40 characters is one over the limit. Taking the value only sets the flag and keeps
  // the default name; the program ends later, in OpenLibrary, before a handle is stored.
  for (const std::string& lib : {"A:\\" + std::string(37, 'L'), std::string("A:\\MENU.LB\r\nDEL *.*")}) {
    auto p = NewProgram();
    SetEnv(p->m.dos, {"QKLIB=" + lib});
    TakePathsFromEnv(*p);
    EXPECT_TRUE(p->paths.libPathBad);
    EXPECT_STREQ(p->paths.libPath, "_._");
    const test::InProcessEnd r = test::RunToEnd(*p, [&] { OpenLibrary(*p); });
    EXPECT_NE(r.code, -2);
    EXPECT_TRUE(r.Shows(test::Text(kJapaneseTexts.noLibrary))) << r.message;
    EXPECT_EQ(p->lib.handle, 0);
  }
}

// Form 3 needs no file: the path argument.
TEST(ApplyCommandLine, PathArgument) {
  struct Case {
    std::string tail;
    const char* lib;
    bool bad;
  };
  const Case cases[] = {
      {" a:\\menu\\x.lb", "A:\\MENU\\X.LB", false},
      {" b:\\dir\\lib.lb  ", "B:\\DIR\\LIB.LB  ", false},  // trailing blanks stay
      {" c:\\\x83" "a.lb", "C:\\\x83" "a.LB", false},
      {" a:\\" + std::string(37, 'p'), "_._", true},  // 40 characters
      {" a:\\" + std::string(36, 'p'), nullptr, false},
      {" a:\\x\ny.lb", "_._", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    auto p = NewProgram();
    // A usable QKLIB is set on purpose: a good argument must replace it, and a refused one must
    // give "_._" rather than fall back to it.
    SetEnv(p->m.dos, {"QKLIB=a:\\other.lb", "QK_A=a:\\sel.lb"});
    TakePathsFromEnv(*p);
    SetTail(p->m.dos, c.tail);
    ApplyCommandLine(*p);
    if (c.lib) {
      EXPECT_STREQ(p->paths.libPath, c.lib);
    }
    EXPECT_EQ(p->paths.libPathBad, c.bad);
    // The stored length must match the text after a refusal too, where "_._" gives 3.
    EXPECT_EQ(p->paths.libPathLen, static_cast<int>(std::strlen(p->paths.libPath)));
    EXPECT_EQ(p->life.handles[kRunBatchStart], 0);  // the run batch is not emptied
  }
}

}  // namespace
}  // namespace qk

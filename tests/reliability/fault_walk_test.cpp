// Every DOS call a pass makes is made to fail, and separately to stop the
// process, one at a time: the pass must end with an exit code that fits,
// any error it shows must be one of the program's messages, and the
// library file must hold its content whole, old or new.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "tests/reliability/inproc.h"

namespace qk::rel {
namespace {

const char* OpName(int op) {
  static const char* const kNames[] = {"create", "open", "read", "write", "seek", "rename", "delete", "close"};
  return op >= 0 && op < static_cast<int>(DosOp::Count) ? kNames[op] : "any";
}

// Ten full pages of items (the first asks for one parameter) and the
// editor item, settings and page lines; P0 has a page file beside the
// library.
std::string WalkLibrary() {
  std::vector<std::string> l = {"010100000000", "#00 5_R_ 707 C0C", "#04 5___ 888 BBB", "#52 10", "*SETUP",
                                "*TOOLS"};
  for (int i = 1; i <= 201; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "/%03d    項目 %d", 300 + i, i);
    l.push_back(buf);
    if (i == 201) {
      l.push_back("ECHO edit %QKLIB% +0");
      continue;
    }
    std::snprintf(buf, sizeof buf, i == 1 ? "ECHO item %d %%1" : "ECHO item %d", i);
    l.push_back(buf);
  }
  l.push_back("*P12");
  return Lib(l);
}

const std::string kPageFile = Lib({"*SETUP", "/P01    頁の項目", "ECHO from the page file"});

enum class Backup { None, OldFile, Folder };

struct Scenario {
  const char* name;
  const char* script;
  int cleanCode;  // the exit code of the pass without a fault
  Backup backup = Backup::None;  // what stands at A:\MENU.BAK before the pass
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Trailing ESC keys answer an error prompt, and end the pass on the menu.
constexpr const char* kTail = "key ESC\nkey ESC\nkey ESC\nkey ESC\nkey ESC\n";

const Scenario kScenarios[] = {
    {"run", "key DOWN\nkey RETURN\n", 0},
    {"esc", "key ESC\n", 1},
    {"renumber", "key CLR\n", 0},
    {"page_load", "shift down\nkey ;\nshift up\n", 0},
    {"customise_save", "key BS\nkey KP1\nkey RETURN\n", 0},
    {"run_with_parameter", "key RETURN\ntype abc\nkey RETURN\n", 0},
    {"empty_parameter_then_esc", "key RETURN\nkey RETURN\n", 1},
    {"export_then_esc", "key SPACE\nkey B\nkey SPACE\nkey SPACE\n", 1},
    {"editor", "key XFER\n", 0},
    {"page_edit", "key /\n", 0},
    {"renumber_over_old_backup", "key CLR\n", 0, Backup::OldFile},
    {"renumber_backup_folder", "key CLR\n", 1, Backup::Folder},
};

struct Walk {
  std::unique_ptr<Program> p = std::make_unique<Program>();
  std::string original = WalkLibrary();
  std::string expected;  // the library after a pass without a fault

  std::string Body(const std::string& lib) const { return lib.size() < 12 ? lib : lib.substr(12); }

  Outcome Pass(const Drive& d, const Scenario& s, DosFaults f) {
    WriteBytes(d.On("MENU.LB"), original);
    WriteBytes(d.On("SETUP.LB"), kPageFile);
    if (s.backup == Backup::OldFile) WriteBytes(d.On("MENU.BAK"), Lib({"010100000000", "/OLD    older backup"}));
    if (s.backup == Backup::Folder) ::mkdir(d.On("MENU.BAK").c_str(), 0755);
    PassSetup ps;
    ps.env = d.Env();
    ps.cwd = d.cwd;
    ps.script = std::string(s.script) + kTail;
    ps.faults = f;
    return RunInProcess(*p, ps);
  }

  // The library's name holds its content whole, as it was before the pass
  // or after the pass's change; never only its backup.
  bool ContentKept(const Drive& d) const {
    if (!Exists(d.On("MENU.LB"))) return false;
    std::string now = ReadBytes(d.On("MENU.LB"));
    if (now.size() == original.size() && Body(now) == Body(original)) return true;
    return now.size() == expected.size() && Body(now) == Body(expected);
  }
};

class FaultWalk : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultWalk, EveryDosCallFailsOrStopsWithoutLoss) {
  const Scenario& s = GetParam();
  Walk w;
  DosFaults clean{};
  uint32_t calls[static_cast<int>(DosOp::Count)] = {};
  {
    Drive d;
    Outcome o = w.Pass(d, s, clean);
    ASSERT_EQ(o.code, s.cleanCode) << s.name << ": the pass without a fault\n" << o.last;
    if (s.backup != Backup::Folder) {
      ASSERT_EQ(o.errorScreens, 0) << o.last;
    }
    w.expected = ReadBytes(d.On("MENU.LB"));
    for (int op = 0; op < static_cast<int>(DosOp::Count); ++op) calls[op] = w.p->m.dos.faults.calls[op];
  }
  int cases = 0;
  std::string coverage;
  for (int op = 0; op < static_cast<int>(DosOp::Count); ++op) {
    coverage += std::string(" ") + OpName(op) + "=" + std::to_string(calls[op]);
    for (uint32_t n = 1; n <= calls[op]; ++n) {
      for (bool stop : {false, true}) {
        SCOPED_TRACE(std::string(s.name) + ": " + OpName(op) + " call " + std::to_string(n) +
                     (stop ? " stops the process" : " fails"));
        Drive d;
        DosFaults f{};
        f.op = static_cast<DosOp>(op);
        f.at = n;
        f.stop = stop;
        Outcome o = w.Pass(d, s, f);
        ++cases;
        // The pass is the same as the clean one up to the fault, so it
        // reaches the call that was to fail.
        EXPECT_GE(w.p->m.dos.faults.calls[op], n) << "the fault was never injected\n" << o.last;
        if (stop) {
          EXPECT_EQ(o.code, 137) << o.last;
        } else {
          // kExitGaveUp: the end variant could not be written and an ESC
          // met its retry; the batch processor stops the loop on that code.
          EXPECT_TRUE(o.code == 0 || o.code == 1 || o.code == kExitGaveUp) << "exit code " << o.code << "\n" << o.last;
          if (o.code == kExitGaveUp) {
            EXPECT_GT(o.errorScreens, 0) << "gave up without a message";
          }
          if (o.code == 1 && s.cleanCode == 0) {
            EXPECT_GT(o.errorScreens, 0) << "an end without a message";
          }
          // A run that ends with code 0 has its run batch whole in place:
          // a failed write is no success.
          const std::string name = s.name;
          if (o.code == 0 && (name == "run" || name == "run_with_parameter" || name == "editor" || name == "page_edit")) {
            std::string batch = ReadBytes(d.On("TMP/QK$.BAT"));
            EXPECT_GE(batch.size(), 11u);
            EXPECT_EQ(batch.substr(batch.size() < 11 ? 0 : batch.size() - 11), "%QKTMP%QK\r\n") << batch;
          }
          // An end with code 1 leaves the end variant, so the loop stops
          // rather than running what a failed pass half wrote.
          if (o.code == 1) {
            EXPECT_TRUE(Exists(d.On("TMP/QK$.BAT")));
            EXPECT_EQ(ReadBytes(d.On("TMP/QK$.BAT")).find("%QKTMP%QK"), std::string::npos)
                << ReadBytes(d.On("TMP/QK$.BAT"));
          }
        }
        EXPECT_FALSE(o.scriptEnded) << "the pass was still waiting\n" << o.last;
        EXPECT_EQ(o.unnamedErrors, 0) << "an error prompt without a message\n" << o.screens.back();
        EXPECT_TRUE(w.ContentKept(d)) << "the library's content is lost";
        // Whatever the fault left behind, the next start copes with it.
        PassSetup next;
        next.env = d.Env();
        next.script = kTail;
        Outcome again = RunInProcess(*w.p, next);
        EXPECT_EQ(again.code, 1) << "the pass after the fault\n" << again.last;
        EXPECT_EQ(again.unnamedErrors, 0) << again.screens.back();
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
  std::printf("[fault walk] %s: %d cases over%s\n", s.name, cases, coverage.c_str());
  // A scenario whose clean pass makes no DOS call walks nothing.
  EXPECT_GT(cases, 0) << s.name << ": no fault was injected";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultWalk, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace qk::rel

namespace qk::rel {
namespace {

// A process stopped while a rewrite writes the new file leaves a library
// that is only partly written; the rewrite of the next pass must not then
// replace the one good copy, the backup, with it.
TEST(FaultWalkTwoPasses, AStopInARewriteNeverCostsTheLastGoodCopy) {
  Walk w;
  const Scenario& renumber = kScenarios[2];
  uint32_t writes = 0, creates = 0;
  int stopped = 0;  // the passes that a stop did end
  {
    Drive d;
    Outcome o = w.Pass(d, renumber, DosFaults{});
    ASSERT_EQ(o.code, 0) << o.last;
    w.expected = ReadBytes(d.On("MENU.LB"));
    writes = w.p->m.dos.faults.calls[static_cast<int>(DosOp::Write)];
    creates = w.p->m.dos.faults.calls[static_cast<int>(DosOp::Create)];
  }
  for (DosOp op : {DosOp::Write, DosOp::Create, DosOp::Rename, DosOp::Seek, DosOp::Close}) {
    uint32_t n = op == DosOp::Write ? writes : op == DosOp::Create ? creates : 4;
    for (uint32_t at = 1; at <= n; ++at) {
      SCOPED_TRACE(std::string(OpName(static_cast<int>(op))) + " call " + std::to_string(at) + " stops");
      Drive d;
      DosFaults f{};
      f.op = op;
      f.at = at;
      f.stop = true;
      Outcome first = w.Pass(d, renumber, f);
      if (first.code != 137) continue;  // the pass made fewer such calls
      ++stopped;
      // The loop starts again on whatever is there, and the user renumbers.
      PassSetup again;
      again.env = d.Env();
      again.cwd = d.cwd;
      again.script = std::string(renumber.script) + kTail;
      Outcome second = RunInProcess(*w.p, again);
      EXPECT_TRUE(second.code == 0 || second.code == 1) << second.last;
      EXPECT_EQ(second.unnamedErrors, 0) << second.screens.back();
      EXPECT_TRUE(w.ContentKept(d)) << "the library does not hold its content";
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(stopped, 0) << "no stop met the rewrite";
}

}  // namespace
}  // namespace qk::rel

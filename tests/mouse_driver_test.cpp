// In-process passes: without a mouse in use the driver is reset once and
// never called again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/pass.h"
#include "tests/support/sandbox.h"

namespace qk::test {
namespace {

// Runs whole menu passes on a small library in a sandbox, then checks whether the mouse came into
// use and how many driver calls were counted. RunWithKeys sets up the machine and its host before
// the pass starts; from then on FeedAtIdle supplies the keys, one at a time.
struct Keys {
  std::vector<KeyEvent> events;
  size_t next = 0;
};

void FeedAtIdle(void* ctx, Machine& m, int idlePolls) {
  auto* k = static_cast<Keys*>(ctx);
  if (idlePolls < 2) return;
  // A pass still waiting after its last key ends with code 2, so it fails the expected 1 instead
  // of hanging.
  if (k->next == k->events.size()) throw PassEnd{2};
  KbPush(m, k->events[k->next++]);
  // Starting the count again holds the next key back until the program is idle once more.
  m.idlePolls = 0;
}

int RunWithKeys(Program& p, Keys& keys, const Sandbox& box, bool driverPresent) {
  std::string drive = "QKDRIVE_A=" + box.root() + "/a";
  const char* envp[] = {drive.c_str(), "QKLIB=A:\\MENU.LB", "QKTMP=A:\\", "QKCLOCK=2026-12-20T10:00:00", nullptr};
  const char* argv[] = {"qk_exe", nullptr};
  DosInit(p.m, 1, argv, envp);
  p.m.host = {&keys, FeedAtIdle, nullptr};
  p.m.mouse.present = driverPresent;
  p.m.mouse.buttonsCount = driverPresent ? 2 : 0;
  ProgramReset(p);
  return RunPass(p);
}

TEST(MouseDriver, IsNotCalledAfterTheFirstResetWhenNotInUse) {
  struct Case { bool present; const char* setting; };
  // Either condition alone keeps the mouse out of use: no driver with setting 01, or a driver with
  // setting 00.
  for (Case c : {Case{false, "#56 01"}, Case{true, "#56 00"}}) {
    Sandbox box;
    box.Write(box.OnA("MENU.LB"), Library({"0101000000C8", c.setting, "/001    一", "ECHO 1", "/002    二", "ECHO 2"}));
    auto p = std::make_unique<Program>();
    Keys keys{{{0x3D, 0}, {0x3C, 0}, {0x34, ' '}, {0x34, ' '}, {0x00, 0x1B}}};
    EXPECT_EQ(RunWithKeys(*p, keys, box, c.present), 1) << c.setting;
    EXPECT_EQ(p->ptr.mouseInUse, 0);
    EXPECT_EQ(p->m.mouse.calls, 0u) << c.setting;
  }
}

TEST(MouseDriver, IsUsedWhenPresentAndAllowed) {
  Sandbox box;
  box.Write(box.OnA("MENU.LB"), Library({"0101000000C8", "/001    一", "ECHO 1"}));
  auto p = std::make_unique<Program>();
  Keys keys{{{0x00, 0x1B}}};
  EXPECT_EQ(RunWithKeys(*p, keys, box, true), 1);
  EXPECT_EQ(p->ptr.mouseInUse, 1);
  EXPECT_GT(p->m.mouse.calls, 0u);
}

}  // namespace
}  // namespace qk::test

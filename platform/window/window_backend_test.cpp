// The window host over a stand-in module: what the window's events do to
// the machine, when frames are sent, how long an idle poll waits, closing,
// and the place kept between passes. No display needed.
#include "platform/window/window_backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "tests/support/temp_dir.h"

namespace qk {
namespace {

// The stand-in module: records what the host asks of it and hands out the
// events a test queued.
struct FakeWindow {
  std::vector<WindowEvent> queue;
  std::vector<int> waits;
  int presents = 0;
  int warps = 0;
  int warpX = -1, warpY = -1;
  int hostPointer = -1;
  int bells = 0;
  int64_t now = 1000;
  int64_t advanceOnWait = 0;  // ms the clock moves while a poll waits
  uint8_t lastFrame[kScreenRgbBytes];
};
FakeWindow* fake = nullptr;

bool FakeOpen(const WindowOpenArgs*, const char**) { return true; }
void FakeClose() {}
int FakeEvents(WindowEvent* out, int cap, int waitMs) {
  fake->waits.push_back(waitMs);
  if (waitMs > 0) fake->now += fake->advanceOnWait;
  int n = 0;
  while (n < cap && !fake->queue.empty()) {
    out[n++] = fake->queue.front();
    fake->queue.erase(fake->queue.begin());
  }
  return n;
}
void FakePresent(const uint8_t* rgb) {
  ++fake->presents;
  std::memcpy(fake->lastFrame, rgb, kScreenRgbBytes);
}
void FakeWarp(int x, int y) {
  ++fake->warps;
  fake->warpX = x;
  fake->warpY = y;
}
void FakePosition(int* x, int* y) { *x = *y = 0; }
void FakeHostPointer(bool shown) { fake->hostPointer = shown ? 1 : 0; }
bool FakeBell() {
  ++fake->bells;
  return true;
}
int64_t FakeClock() { return fake->now; }

constexpr WindowModuleApi kFakeApi{kWindowAbi, FakeOpen, FakeClose, FakeEvents, FakePresent, FakeWarp,
                                   FakeHostPointer, FakePosition, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, FakeBell};

WindowEvent Ev(WindowEvent::Kind k) {
  WindowEvent e{};
  e.kind = k;
  return e;
}
WindowEvent KeyEv(PcKey k) {
  WindowEvent e = Ev(WindowEvent::Key);
  e.key = k;
  return e;
}
WindowEvent CharEv(char ch, char typed, bool ctrl = false, bool alt = false) {
  WindowEvent e = Ev(WindowEvent::Char);
  e.ch = static_cast<uint8_t>(ch);
  e.typed = static_cast<uint8_t>(typed);
  e.ctrl = ctrl;
  e.alt = alt;
  return e;
}
WindowEvent ShiftEv(bool down) {
  WindowEvent e = Ev(WindowEvent::Shift);
  e.down = down;
  return e;
}
WindowEvent PointerEv(int x, int y, int b) {
  WindowEvent e = Ev(WindowEvent::Pointer);
  e.x = x;
  e.y = y;
  e.buttons = b;
  return e;
}

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw = std::make_unique<FakeWindow>();
    fake = fw.get();
    m = std::make_unique<Machine>();
    MachineReset(*m);
    m->mouse.present = true;
    m->mouse.buttonsCount = 2;
    h = std::make_unique<WindowHost>();
    WindowHostStart(*h, *m, &kFakeApi, FakeClock);
  }
  void TearDown() override { fake = nullptr; }

  // Polls as the program does when it finds nothing new.
  void IdlePoll() { WindowPoll(h.get(), *m, 2); }
  std::vector<KeyEvent> Keys() {
    std::vector<KeyEvent> out;
    while (m->kb.count > 0) {
      out.push_back(m->kb.buffer[m->kb.head]);
      m->kb.head = (m->kb.head + 1) % kTypeAhead;
      --m->kb.count;
    }
    return out;
  }
  KeyEvent OneKey(const WindowEvent& e) {
    WindowApply(*h, *m, e);
    auto k = Keys();
    EXPECT_EQ(k.size(), 1u);
    return k.empty() ? KeyEvent{0xFF, 0xFF} : k[0];
  }

  std::unique_ptr<FakeWindow> fw;
  std::unique_ptr<Machine> m;
  std::unique_ptr<WindowHost> h;
};

TEST_F(WindowHostTest, KeysReachTheKeyboardAsThePc98Delivers) {
  struct Case {
    WindowEvent ev;
    bool shift;
    uint8_t scan, ch;
  } cases[] = {
      {KeyEv(PcKey::Escape), false, 0x00, 0x1B},
      {KeyEv(PcKey::Return), false, 0x1C, 0x0D},
      {KeyEv(PcKey::KpEnter), false, 0x1C, 0x0D},
      {KeyEv(PcKey::Home), true, 0x3E, 0},     // CLR is SHIFT+Home
      {KeyEv(PcKey::Henkan), false, 0x35, 0},  // XFER
      {KeyEv(PcKey::F11), false, 0x35, 0},     // XFER on keyboards without Henkan
      {KeyEv(PcKey::Down), false, 0x3D, 0},
      {KeyEv(PcKey::F1), false, 0x62, 0},
      {KeyEv(PcKey::F1), true, 0x82, 0},
      {KeyEv(PcKey::F10), true, 0x8B, 0},
      {KeyEv(PcKey::Kp1), false, 0x4A, '1'},
      {KeyEv(PcKey::Kp0), false, 0x4E, '0'},
      {KeyEv(PcKey::KpEqual), false, 0x4D, '='},
      {KeyEv(PcKey::KpDecimal), false, 0x50, '.'},
      // Letters and digits by their key, with the text they typed.
      {CharEv('a', 'a'), false, 0x1D, 'a'},
      {CharEv('z', 'Z'), true, 0x29, 'Z'},
      {CharEv('1', '1'), false, 0x01, '1'},
      {CharEv('2', '@'), true, 0x02, '@'},  // a US keyboard's SHIFT+2
      {CharEv(';', ';'), false, 0x26, ';'},
      {CharEv('/', '?'), true, 0x32, '?'},
      {CharEv(' ', ' '), false, 0x34, ' '},
      // No text came: the PC-98 keytop's character.
      {CharEv('2', 0), true, 0x02, '"'},
      {CharEv('c', 0, true), false, 0x7F, 0x03},  // Ctrl+C: its character, no key of the menu's
      // Alt with the main keyboard for a keypad that is not there.
      {CharEv('7', 0, false, true), false, 0x42, '7'},
      {CharEv('=', 0, false, true), false, 0x4D, '='},
      {CharEv(',', 0, false, true), false, 0x4F, ','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << int(c.ev.key) << " char " << c.ev.ch << " shift " << c.shift);
    WindowApply(*h, *m, ShiftEv(c.shift));
    KeyEvent k = OneKey(c.ev);
    EXPECT_EQ(k.scan, c.scan);
    EXPECT_EQ(k.ch, c.ch);
  }
  // Home alone moves about elsewhere: here it gives no key at all.
  WindowApply(*h, *m, ShiftEv(false));
  WindowApply(*h, *m, KeyEv(PcKey::Home));
  EXPECT_TRUE(Keys().empty());
}

TEST_F(WindowHostTest, ShiftFollowsTheKeysAndTheLatch) {
  WindowApply(*h, *m, ShiftEv(true));
  EXPECT_TRUE(m->kb.shift);
  WindowApply(*h, *m, ShiftEv(false));
  EXPECT_FALSE(m->kb.shift);
  // F12 latches SHIFT for keyboards that cannot hold it with a click.
  WindowApply(*h, *m, KeyEv(PcKey::F12));
  EXPECT_TRUE(m->kb.shift);
  EXPECT_EQ(m->kb.count, 0);
  WindowApply(*h, *m, KeyEv(PcKey::F12));
  EXPECT_FALSE(m->kb.shift);
  // ESC ends the latch and meets the normal table.
  WindowApply(*h, *m, KeyEv(PcKey::F12));
  WindowApply(*h, *m, KeyEv(PcKey::Escape));
  EXPECT_FALSE(m->kb.shift);
  EXPECT_EQ(Keys().size(), 1u);
  // A pass's reset of the keyboard does not lose a SHIFT still held.
  WindowApply(*h, *m, ShiftEv(true));
  m->kb = Keyboard{};
  fake->queue.push_back(PointerEv(10, 10, 0));
  IdlePoll();
  EXPECT_TRUE(m->kb.shift);
}

TEST_F(WindowHostTest, TextWithoutAKeyArrivesInShiftJis) {
  WindowEvent e = Ev(WindowEvent::Text);
  std::strcpy(e.text, "\xE3\x81\x82" "A");  // U+3042, A
  WindowApply(*h, *m, e);
  auto k = Keys();
  ASSERT_EQ(k.size(), 3u);
  EXPECT_EQ(k[0].ch, 0x82);
  EXPECT_EQ(k[1].ch, 0xA0);
  EXPECT_EQ(k[2].ch, 'A');
  for (const KeyEvent& x : k) EXPECT_EQ(x.scan, kPc98TextOnly);
  // ü has no Shift-JIS code: the bell rings, nothing is typed in its place.
  uint32_t bells = m->con.bells;
  std::strcpy(e.text, "\xC3\xBC");
  WindowApply(*h, *m, e);
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(m->con.bells, bells + 1);
}

TEST_F(WindowHostTest, PointerKeepsToTheDriversRanges) {
  MouseSetXRange(*m, 0, 632);
  MouseSetYRange(*m, 32, 394);
  WindowApply(*h, *m, PointerEv(639, 5, 1));
  EXPECT_EQ(m->mouse.x, 632);
  EXPECT_EQ(m->mouse.y, 32);
  EXPECT_EQ(m->mouse.buttons, 1);
  // Without a driver the window's pointer moves nothing.
  m->mouse.present = false;
  WindowApply(*h, *m, PointerEv(100, 100, 0));
  EXPECT_EQ(m->mouse.x, 632);
}

TEST_F(WindowHostTest, EachClickAndShiftChangeMeetsAPollOfItsOwn) {
  fake->queue = {PointerEv(10, 40, 0), PointerEv(12, 40, 0), PointerEv(12, 40, 1), PointerEv(14, 40, 1),
                 PointerEv(14, 40, 0), ShiftEv(true), ShiftEv(false), KeyEv(PcKey::Escape)};
  struct Seen {
    int x, buttons;
    bool shift;
  };
  std::vector<Seen> seen;
  for (int i = 0; i < 5; ++i) {
    WindowPoll(h.get(), *m, 0);
    seen.push_back({m->mouse.x, m->mouse.buttons, m->kb.shift});
  }
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].x, 12);  // moves run together up to the press
  EXPECT_EQ(seen[0].buttons, 1);
  EXPECT_EQ(seen[1].x, 14);
  EXPECT_EQ(seen[1].buttons, 0);
  EXPECT_TRUE(seen[2].shift);
  EXPECT_FALSE(seen[3].shift);
  EXPECT_EQ(m->kb.count, 1);
  EXPECT_EQ(fake->waits.size(), 1u) << "the window is asked again only once its batch is used up";
  WindowPoll(h.get(), *m, 0);
  EXPECT_EQ(fake->waits.size(), 2u);
}

// Keys of one batch go over one at a time: the menu's flush after each move
// drops none of them, and a drag's release behind a waiting key arrives.
TEST_F(WindowHostTest, ABurstOfKeysReachesTheProgramKeyByKey) {
  fake->queue = {KeyEv(PcKey::Down), KeyEv(PcKey::Down), KeyEv(PcKey::Down), KeyEv(PcKey::Down),
                 KeyEv(PcKey::Down), KeyEv(PcKey::Up), KeyEv(PcKey::Return)};
  std::string taken;
  for (int i = 0; i < 20; ++i) {
    WindowPoll(h.get(), *m, 0);
    for (const KeyEvent& k : Keys()) taken += std::to_string(k.scan) + " ";
    DosFlushKeys(*m);
  }
  EXPECT_EQ(taken, "61 61 61 61 61 58 28 ");
  fake->queue = {PointerEv(10, 40, 1), KeyEv(PcKey::Down), KeyEv(PcKey::Up), PointerEv(10, 40, 0)};
  WindowPoll(h.get(), *m, 0);
  EXPECT_EQ(m->mouse.buttons, 1);
  for (int i = 0; i < 3; ++i) WindowPoll(h.get(), *m, 0);  // nobody takes the key
  EXPECT_EQ(m->mouse.buttons, 0);
  ASSERT_EQ(m->kb.count, 1);
  EXPECT_EQ(Keys()[0].scan, 0x3D);
  WindowPoll(h.get(), *m, 0);
  EXPECT_EQ(Keys().at(0).scan, 0x3A);
}

TEST_F(WindowHostTest, ShiftReleaseWaitsForTheKeyTypedWithIt) {
  // SHIFT+F1 and the release of SHIFT, all in one batch.
  fake->queue = {ShiftEv(true), KeyEv(PcKey::F1), ShiftEv(false)};
  WindowPoll(h.get(), *m, 0);
  WindowPoll(h.get(), *m, 0);
  ASSERT_EQ(m->kb.count, 1);
  EXPECT_EQ(m->kb.buffer[m->kb.head].scan, 0x82);
  WindowPoll(h.get(), *m, 0);
  EXPECT_TRUE(m->kb.shift) << "the key is still waiting: SHIFT stays held";
  Keys();
  WindowPoll(h.get(), *m, 0);
  EXPECT_FALSE(m->kb.shift);

  // A program that takes no keys keeps SHIFT held only briefly.
  fake->queue = {ShiftEv(true), KeyEv(PcKey::F2), ShiftEv(false)};
  for (int i = 0; i < 3; ++i) WindowPoll(h.get(), *m, 0);
  EXPECT_TRUE(m->kb.shift);
  fake->now += 300;
  WindowPoll(h.get(), *m, 0);
  EXPECT_FALSE(m->kb.shift);
  EXPECT_EQ(m->kb.count, 1);
}

TEST_F(WindowHostTest, PlacingThePointerMovesTheHostPointerOnce) {
  MouseSetPos(*m, 256, 160);
  ASSERT_TRUE(m->mouse.placed);
  IdlePoll();
  EXPECT_EQ(fake->warps, 1);
  EXPECT_EQ(fake->warpX, 256);
  EXPECT_EQ(fake->warpY, 160);
  EXPECT_FALSE(m->mouse.placed);
  IdlePoll();
  EXPECT_EQ(fake->warps, 1);
}

TEST_F(WindowHostTest, FramesAreSentOnlyWhenTheScreenChanged) {
  IdlePoll();
  ASSERT_EQ(fake->presents, 1) << "the first idle poll shows the screen";
  IdlePoll();
  WaitRetrace(*m);
  EXPECT_EQ(fake->presents, 1);
  // Each of these changes what a person sees.
  PutCell(m->text, 0, 0, 'A');
  WaitRetrace(*m);
  EXPECT_EQ(fake->presents, 2);
  SetPixel(m->gfx, 0, 0, 0, 7);
  ++m->gfx.generation;
  IdlePoll();
  EXPECT_EQ(fake->presents, 3);
  MouseHide(*m);  // the driver's reset left the pointer shown
  IdlePoll();
  EXPECT_EQ(fake->presents, 4);
  MouseHostMove(*m, 100, 100, 0);
  IdlePoll();
  EXPECT_EQ(fake->presents, 5);
  // A window that lost its contents is drawn again.
  fake->queue.push_back(Ev(WindowEvent::Redraw));
  IdlePoll();
  IdlePoll();
  EXPECT_EQ(fake->presents, 6);
  // A busy poll never draws.
  PutCell(m->text, 1, 0, 'B');
  WindowPoll(h.get(), *m, 0);
  EXPECT_EQ(fake->presents, 6);
}

TEST_F(WindowHostTest, FrameShowsThePointerFromTheDriversMasks) {
  uint16_t masks[32];
  for (int i = 0; i < 16; ++i) {
    masks[i] = 0x0000;       // AND: black out all
    masks[16 + i] = 0xFFFF;  // XOR: then invert to white
  }
  MouseSetShape(*m, 0, 0, masks);
  MouseHostMove(*m, 40, 48, 0);
  MouseShow(*m);
  IdlePoll();
  ASSERT_EQ(fake->presents, 1);
  const uint8_t* p = fake->lastFrame + (48 * 640 + 40) * 3;
  EXPECT_EQ(p[0], 0xFF);
  EXPECT_EQ(p[1], 0xFF);
  EXPECT_EQ(p[2], 0xFF);
  EXPECT_EQ(fake->hostPointer, 0) << "the desktop's pointer gives way to the program's";
  MouseHide(*m);
  IdlePoll();
  ASSERT_EQ(fake->presents, 2);
  p = fake->lastFrame + (48 * 640 + 40) * 3;
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(fake->hostPointer, 1) << "with the program's pointer hidden the desktop's shows";
}

TEST_F(WindowHostTest, BlinkingScreensAreRedrawnAtEachPhase) {
  m->con.cursorShown = false;
  IdlePoll();
  ASSERT_EQ(fake->presents, 1);
  fake->now += 600;
  IdlePoll();
  EXPECT_EQ(fake->presents, 1) << "nothing blinks: no frame";
  SetCursor(*m, 3, 3);
  m->con.cursorShown = true;
  ++m->text.generation;
  IdlePoll();
  EXPECT_EQ(fake->presents, 2);
  fake->now += 500;
  IdlePoll();
  EXPECT_EQ(fake->presents, 3);
  fake->now += 100;
  IdlePoll();
  EXPECT_EQ(fake->presents, 3) << "same phase: no frame";
}

void CountTick(void* ctx) { ++*static_cast<int*>(ctx); }

TEST_F(WindowHostTest, IdlePollsWaitUpToTheNextTickAndRealTimeTicks) {
  int ticks = 0;
  ArmIntervalTimer(*m, 100, CountTick, &ticks);
  fake->advanceOnWait = 50;
  WindowPoll(h.get(), *m, 1);
  EXPECT_EQ(fake->waits.back(), 0) << "a poll that is not idle never waits";
  IdlePoll();
  EXPECT_EQ(fake->waits.back(), 50);
  fake->now += 920;  // 970 ms since arming: 30 to go
  IdlePoll();
  EXPECT_EQ(fake->waits.back(), 30);
  EXPECT_EQ(ticks, 1) << "the wait's time reached the model";
  // A masked timer gives no tick, and the wait no reason to be short.
  ArmIntervalTimer(*m, 1, CountTick, &ticks);
  OutPicMask(*m, 1);
  IdlePoll();
  EXPECT_EQ(fake->waits.back(), 50);
  EXPECT_EQ(ticks, 1);
  // Something blinking: the wait ends at the next phase.
  m->con.cursorShown = true;
  ++m->text.generation;
  fake->now = h->startMs + 1480;
  fake->advanceOnWait = 0;
  IdlePoll();
  EXPECT_EQ(WindowIdleWaitMs(*h, *m, h->startMs + 1480), 20);
}

// The window rings when the console's bell count rises, once for the bells
// that came together, never for bells rung before the window opened.
TEST_F(WindowHostTest, TheConsolesBellsRingTheWindowsBell) {
  auto host = std::make_unique<WindowHost>();
  m->con.bells = 5;
  WindowHostStart(*host, *m, &kFakeApi, FakeClock);
  WindowPoll(host.get(), *m, 2);
  EXPECT_EQ(fake->bells, 0);
  m->con.bells += 2;
  WindowPoll(host.get(), *m, 0);
  EXPECT_EQ(fake->bells, 1);
  WindowPoll(host.get(), *m, 2);
  EXPECT_EQ(fake->bells, 1);
  // A typed character with no Shift-JIS code rings at the poll after it.
  WindowEvent e = Ev(WindowEvent::Text);
  std::snprintf(e.text, sizeof e.text, "%s", "\xF0\x9F\x98\x80");
  fake->queue.push_back(e);
  WindowPoll(host.get(), *m, 0);
  WindowPoll(host.get(), *m, 0);
  EXPECT_EQ(fake->bells, 2);
  EXPECT_EQ(m->kb.count, 0);
}

TEST_F(WindowHostTest, ClosingTheWindowAsksForEscUntilThePassEnds) {
  fake->queue.push_back(Ev(WindowEvent::Close));
  WindowPoll(h.get(), *m, 0);
  auto k = Keys();
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0].scan, 0x00);
  // The program left one screen for another: ESC again, one at a time.
  IdlePoll();
  EXPECT_EQ(m->kb.count, 1);
  IdlePoll();
  EXPECT_EQ(m->kb.count, 1);
  Keys();
  // Closed again: the pass ends with 1.
  fake->queue.push_back(Ev(WindowEvent::Close));
  try {
    WindowPoll(h.get(), *m, 0);
    FAIL() << "no end of the pass";
  } catch (const PassEnd& end) {
    EXPECT_EQ(end.exitCode, 1);
  }
}

// --- Settings and the kept place ---

TEST(WindowSettings, ScaleFromTheEnvironment) {
  struct Case {
    const char* v;
    bool ok;
    int want;
  } cases[] = {{nullptr, true, 0}, {"", true, 0}, {"1", true, 1}, {"3", true, 3}, {"16", true, 16},
               {"0", false, 0},    {"17", false, 0}, {"2x", false, 0}, {"-1", false, 0}, {"99999999999", false, 0}};
  for (const Case& c : cases) {
    int got = -1;
    EXPECT_EQ(ParseWindowScale(c.v, &got), c.ok) << (c.v ? c.v : "(unset)");
    if (c.ok) {
      EXPECT_EQ(got, c.want);
    }
  }
}

class WindowPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = temp_.path();
  }
  qk::test::TempDir temp_{"qkwin"};
  std::string dir;
};

TEST_F(WindowPlaceTest, SavedPlaceComesBack) {
  std::string path = dir + "/state/qk/window";
  ASSERT_TRUE(SaveWindowPosition(path.c_str(), 120, -30));
  int x = 0, y = 0;
  ASSERT_TRUE(LoadWindowPosition(path.c_str(), &x, &y));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, -30);
  EXPECT_NE(access((path + ".new").c_str(), F_OK), 0) << "no half-written file is left";
}

TEST_F(WindowPlaceTest, UnreadableOrUnwritablePlaces) {
  int x = 7, y = 7;
  EXPECT_FALSE(LoadWindowPosition((dir + "/missing").c_str(), &x, &y));
  for (const char* text : {"", "12", "a b", "1 2 3", "1 2junk"}) {
    std::ofstream(dir + "/w") << text;
    EXPECT_FALSE(LoadWindowPosition((dir + "/w").c_str(), &x, &y)) << text;
  }
  EXPECT_EQ(x, 7);
  // A file standing where a folder must be, and a folder where the file
  // must be.
  std::ofstream(dir + "/file") << "x";
  EXPECT_FALSE(SaveWindowPosition((dir + "/file/qk/window").c_str(), 1, 2));
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
  EXPECT_FALSE(SaveWindowPosition((dir + "/folder").c_str(), 1, 2));
}

TEST(WindowSettings, StatePathFollowsXdgThenHome) {
  const char* oldState = std::getenv("XDG_STATE_HOME");
  const char* oldHome = std::getenv("HOME");
  std::string keepState = oldState ? oldState : "", keepHome = oldHome ? oldHome : "";
  char path[256];
  setenv("XDG_STATE_HOME", "/x/state", 1);
  setenv("HOME", "/home/u", 1);
  ASSERT_TRUE(WindowStatePath(path, sizeof path));
  EXPECT_STREQ(path, "/x/state/qk/window");
  setenv("XDG_STATE_HOME", "", 1);
  ASSERT_TRUE(WindowStatePath(path, sizeof path));
  EXPECT_STREQ(path, "/home/u/.local/state/qk/window");
  unsetenv("HOME");
  unsetenv("XDG_STATE_HOME");
  EXPECT_FALSE(WindowStatePath(path, sizeof path));
  if (oldState) setenv("XDG_STATE_HOME", keepState.c_str(), 1);
  if (oldHome) setenv("HOME", keepHome.c_str(), 1);
}

// Without a window to be had the program says at once, in one line, how
// to run it instead, and ends with 2.
TEST(WindowOpen, NoWindowNamesTheTerminal) {
  const qk::test::TempDir temp("qkwin");
  std::string dir = temp.path(), err = dir + "/err";
  // A module folder with the fonts' module but no window module.
  ASSERT_EQ(mkdir((dir + "/mods").c_str(), 0755), 0);
  ASSERT_EQ(symlink(QK_BINARY_DIR "/libqkrender.so", (dir + "/mods/libqkrender.so").c_str()), 0);
  struct Case {
    const char* what;
    std::string env;
  } cases[] = {
      {"no display", ""},
      {"no X server there", "DISPLAY=:4095"},
      {"no window module", "DISPLAY=:4095 QK_MODULE_DIR='" + dir + "/mods'"},
      {"bad scale", "DISPLAY=:4095 QKSCALE=0"},
  };
  // A sanitizer build's settings reach the program (SDL keeps what it
  // allocated until exit).
  const char* asanOptions = std::getenv("ASAN_OPTIONS");
  std::string asan = asanOptions ? "ASAN_OPTIONS='" + std::string(asanOptions) + "' " : "";
  for (const Case& c : cases) {
    std::string cmd = "env -i LANGUAGE=ja HOME='" + dir + "' QKDISPLAY=window " + asan + c.env + " '" QK_EXE_PATH
                      "' </dev/null >/dev/null 2>'" + err + "'";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << c.what;
    EXPECT_EQ(WEXITSTATUS(rc), 2) << c.what;
    std::ifstream in(err);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (std::string(c.what) != "bad scale") {
      EXPECT_NE(all.find("QKDISPLAY=tty"), std::string::npos) << c.what << ": " << all;
    }
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1) << c.what << ": " << all;
  }
}

}  // namespace
}  // namespace qk

// The menu loop allocates nothing once the menu is up: a whole pass runs
// in-process on the largest library, under a scripted host that moves the
// selection, changes pages, holds SHIFT, moves the pointer and lets clock
// seconds pass, while a replacement operator new counts every allocation
// from the first idle poll to the end of the script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "app/pass.h"
#include "library/loader.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "tests/bench/full_library.h"
#include "tests/support/temp_dir.h"

namespace {

// Counted only while g_counting is set; the test binary is single-threaded
// while it runs a pass.
bool g_counting = false;
long g_allocations = 0;

void* Allocate(std::size_t n) {
  if (g_counting) ++g_allocations;
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t a) {
  if (g_counting) ++g_allocations;
  std::size_t align = static_cast<std::size_t>(a);
  void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace qk {
namespace {

// One step of the script, applied when the program is idle.
struct Step {
  enum Kind { Key, ShiftDown, ShiftUp, Pointer, Wait } kind;
  const char* key;  // Key: the key's name
  int times;        // Key and Wait: how often (Wait: seconds)
  int x, y;         // Pointer
};

constexpr Step kScript[] = {
    {Step::Key, "DOWN", 25},   {Step::Key, "UP", 10},     {Step::Key, "RIGHT", 12},
    {Step::Key, "LEFT", 3},    {Step::Key, "F3", 1},      {Step::Key, "F10", 1},
    {Step::ShiftDown},         {Step::Wait, nullptr, 1},  {Step::Key, "DOWN", 2},
    {Step::ShiftUp},           {Step::Pointer, nullptr, 0, 200, 100},
    {Step::Pointer, nullptr, 0, 300, 180},                {Step::Pointer, nullptr, 0, 600, 390},
    {Step::Key, "F1", 1},      {Step::Wait, nullptr, 5},  {Step::Key, "DOWN", 3},
};

constexpr int kScriptEnd = 99;  // the pass end the host throws after the script

struct ScriptHost {
  Program* p;
  size_t step;
  int done;        // presses or seconds of the current step already applied
  bool menuShown;  // the first idle poll found the menu's items indexed
  long atEnd;      // allocations counted when the script ran out
};

void ScriptPoll(void* ctx, Machine& m, int idlePolls) {
  auto& h = *static_cast<ScriptHost*>(ctx);
  if (idlePolls < 2) return;
  if (!g_counting && h.step == 0 && h.done == 0) {
    h.menuShown = ItemExists(h.p->lib, 0);
    g_allocations = 0;
    g_counting = true;
  }
  if (h.step >= std::size(kScript)) {
    h.atEnd = g_allocations;
    g_counting = false;
    throw PassEnd{kScriptEnd};
  }
  const Step& s = kScript[h.step];
  switch (s.kind) {
    case Step::Key: {
      KeyEvent e{};
      ParseKeyWord(s.key, std::strlen(s.key), m.kb.shift, &e);
      KbPush(m, e);
      break;
    }
    case Step::ShiftDown: KbSetShift(m, true); break;
    case Step::ShiftUp: KbSetShift(m, false); break;
    case Step::Pointer: MouseHostMove(m, s.x, s.y, 0); break;
    case Step::Wait: AdvanceTime(m, 1000); break;
  }
  int times = s.kind == Step::Key || s.kind == Step::Wait ? s.times : 1;
  if (++h.done >= times) {
    ++h.step;
    h.done = 0;
  }
}

class LoopAllocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp_.path();
    std::filesystem::create_directory(root + "/TMP");
    bench::FullLibrary lib = bench::MakeFullLibrary();
    std::ofstream(root + "/MENU.LB", std::ios::binary)
        .write(reinterpret_cast<const char*>(lib.bytes.data()), static_cast<std::streamsize>(lib.bytes.size()));
    p = std::make_unique<Program>();
    // Until the loader indexes items, there is no menu to run.
    LoadLibraryBytes(*p, lib.bytes.data(), lib.bytes.size());
    IndexLibrary(*p);
    ASSERT_TRUE(ItemExists(p->lib, 0)) << "the library has no item 0";
  }
  void TearDown() override {
    if (p)
      for (int h = 0; h < kDosHandles; ++h)
        if (p->m.dos.files[h].used) DosClose(p->m, static_cast<uint16_t>(h + 5));
  }

  qk::test::TempDir temp_{"qkalloc"};
  std::string root;
  std::unique_ptr<Program> p;
};

TEST_F(LoopAllocTest, MenuLoopAllocatesNothingAfterStartUp) {
  std::string drive = "QKDRIVE_A=" + root;
  const char* argv[] = {"qk_exe", nullptr};
  const char* envp[] = {drive.c_str(), "QKLIB=A:\\MENU.LB", "QKTMP=A:\\TMP\\", "QKCLOCK=2026-12-20T10:00:00",
                        nullptr};
  p = std::make_unique<Program>();
  DosInit(p->m, 1, argv, envp);
  ScriptHost host{p.get(), 0, 0, false, -1};
  p->m.host = HostOps{&host, ScriptPoll, nullptr};
  p->m.mouse.present = true;
  p->m.mouse.buttonsCount = 2;
  ProgramReset(*p);
  int code = RunPass(*p);
  g_counting = false;
  ASSERT_TRUE(host.menuShown) << "the pass ended (code " << code << ") before the menu came up";
  ASSERT_EQ(code, kScriptEnd) << "the pass ended before the script did, at step " << host.step;
  EXPECT_EQ(host.atEnd, 0) << "heap allocations in the menu loop";
}

}  // namespace
}  // namespace qk

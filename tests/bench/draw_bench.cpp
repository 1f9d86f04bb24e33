// In-process cost of showing the largest library: load the bytes, index
// them, and draw the whole menu screen (panels and text), as start-up does.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/pass.h"
#include "library/loader.h"
#include "screen/menu_text.h"
#include "screen/panels.h"
#include "tests/bench/full_library.h"

namespace {

struct Fixture {
  std::unique_ptr<qk::Program> p = std::make_unique<qk::Program>();
  qk::bench::FullLibrary lib = qk::bench::MakeFullLibrary();
  Fixture() {
    qk::ProgramReset(*p);
    qk::InitGraphics(*p);
  }
  void Load() {
    qk::LoadLibraryBytes(*p, lib.bytes.data(), lib.bytes.size());
    qk::IndexLibrary(*p);
    p->clock.idleLimit = p->settings.idleLimit;
    p->ptr.mouseInUse = 0;  // no driver: the drawing bracket has nothing to hide
    qk::ApplyResumeRecord(*p);
  }
  void Draw() {
    qk::PrepareGraphics(*p);
    qk::DrawLabelButtons(*p);
    qk::DrawTitleBands(*p);
    qk::DrawPageButtons(*p);
    qk::RedrawMenuText(*p);
    qk::DrawItemRows(*p);
  }
};

void BM_LoadIndexDraw(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.Load();
    f.Draw();
    benchmark::DoNotOptimize(f.p->m.text.ch);
    benchmark::DoNotOptimize(f.p->m.gfx);
  }
}
BENCHMARK(BM_LoadIndexDraw)->Unit(benchmark::kMicrosecond);

void BM_LoadIndex(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.Load();
    benchmark::DoNotOptimize(f.p->lib.items);
  }
}
BENCHMARK(BM_LoadIndex)->Unit(benchmark::kMicrosecond);

void BM_Draw(benchmark::State& state) {
  Fixture f;
  f.Load();
  for (auto _ : state) {
    f.Draw();
    benchmark::DoNotOptimize(f.p->m.text.ch);
    benchmark::DoNotOptimize(f.p->m.gfx);
  }
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

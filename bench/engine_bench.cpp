// Frame-loop costs: waiting routines, resuming routines, cloning, and the
// main-thread queue.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/async/main_thread.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"

namespace {

struct Host : eng::Component {};

eng::Task<> WaitLong() { co_await eng::Seconds{1e9}; }

eng::Task<> EveryFrame() {
  for (;;) co_await eng::NextFrame{};
}

// A frame in which 10,000 routines wait on timers: waiting costs nothing per frame.
void BM_FrameWithTenThousandWaitingRoutines(benchmark::State& state) {
  eng::Engine engine;
  auto& host = eng::NewObject("host").Add<Host>();
  for (int i = 0; i < 10000; ++i) host.StartRoutine(WaitLong());
  engine.Step();
  for (auto _ : state) engine.Step();
}
BENCHMARK(BM_FrameWithTenThousandWaitingRoutines)->Unit(benchmark::kMicrosecond);

// A frame in which 10,000 routines all resume.
void BM_FrameWithTenThousandResumingRoutines(benchmark::State& state) {
  eng::Engine engine;
  auto& host = eng::NewObject("host").Add<Host>();
  for (int i = 0; i < 10000; ++i) host.StartRoutine(EveryFrame());
  engine.Step();
  for (auto _ : state) engine.Step();
}
BENCHMARK(BM_FrameWithTenThousandResumingRoutines)->Unit(benchmark::kMicrosecond);

// Cloning a template of 1,000 objects (each with a component), then destroying the copy.
void BM_CloneThousandObjectTemplate(benchmark::State& state) {
  eng::Engine engine;
  eng::Node& templ = eng::NewObject("template", nullptr, false);
  for (int i = 0; i < 999; ++i) eng::NewObject("child" + std::to_string(i), &templ).Add<Host>();
  for (auto _ : state) {
    eng::Node& copy = eng::Instantiate(templ);
    benchmark::DoNotOptimize(&copy);
    state.PauseTiming();
    eng::Destroy(copy);
    engine.world().ProcessDestroys(0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CloneThousandObjectTemplate)->Unit(benchmark::kMicrosecond);

// Posting and draining 100,000 main-thread completions.
void BM_PostAndDrainHundredThousand(benchmark::State& state) {
  eng::Engine engine;
  int64_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) eng::MainThread::Post([&sum] { ++sum; });
    eng::MainThread::Drain();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PostAndDrainHundredThousand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

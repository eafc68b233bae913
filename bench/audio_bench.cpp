// The music on the audio clock: an offline mix of four layers, and one frame
// of the music routines while they play.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "barn_audio/audio_player_manager.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/audio/audio_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "run_times_reporter.h"

namespace {

using sheep::AudioCategorizedObject;
using Level = sheep::AudioCategoryLevel;

constexpr int kFrequency = 11024;  // 13 divides it: whole loops are whole samples

AudioCategorizedObject Layer(const char* name, Level level, int bars, double hz) {
  // A bar is four beats at 130 a minute: 60 / 130 * 4 * 11024 = 20352 samples, so 4 bars make
  // 81408 and 8 make 162816. Rounding matters, as a plain cast could drop a sample when the
  // product lands just under the whole number.
  const size_t n = static_cast<size_t>(std::llround(60.0 / 130 * 4 * bars * kFrequency));
  std::vector<float> pcm(n);
  // At 0.2 each, four layers at unit gain add up to at most 0.8, within full scale.
  for (size_t i = 0; i < n; ++i) pcm[i] = 0.2f * static_cast<float>(std::sin(2 * M_PI * hz * i / kFrequency));
  AudioCategorizedObject e;
  e.audioClip = eng::AudioClip::FromSamples(name, std::move(pcm), kFrequency);
  e.loopBars = bars;
  e.categoryLevel = level;
  return e;
}

// An engine on a manual clock with the music player and four layers started.
struct FourLayers {
  // A member, so it exists before the constructor body creates objects in its world; music only
  // points into that world.
  eng::Engine engine;
  sheep::AudioPlayerManager* music = nullptr;
  FourLayers() {
    auto& hub = eng::NewObject("Hub", nullptr, false).Add<sheep::MainScript>();
    music = &sheep::AddManager(eng::NewObject("Music"), hub, &sheep::MainScript::audioPlayerManagerScript);
    engine.RunFor(0.3);  // past the launch (an empty catalogue plays nothing)
    // One start time for all four layers, so their loops begin together.
    const float now = static_cast<float>(eng::Time::time());
    music->StartLayerLoop(Layer("base", Level::Base, 8, 110), now, std::nullopt);
    music->StartLayerLoop(Layer("primary", Level::Primary, 4, 220), now, sheep::BarPattern{16, -16});
    music->StartLayerLoop(Layer("secondary", Level::Secondary, 4, 440), now, std::nullopt);
    music->StartLayerLoop(Layer("environment", Level::Environment, 4, 55), now, std::nullopt);
  }
};

// Carries the result of the last pass to main; it stays 0 when a filter leaves the benchmark out,
// and main then prints no figure.
double g_timesRealTime = 0;

void BM_OfflineMixFourLayers60s(benchmark::State& state) {
  for (auto _ : state) {
    FourLayers f;
    auto& audio = f.engine.State<eng::AudioSystem>();
    // The clock starts after the engine and layers are built, so setup is left out of this figure.
    // A minute mixed in 0.25 s gives 240.
    const auto t0 = std::chrono::steady_clock::now();
    audio.BeginMix();
    f.engine.RunFor(60);
    std::vector<float> mix = audio.TakeMix();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(mix.data());
    g_timesRealTime = 60 / wall;
    state.counters["x_real_time"] = g_timesRealTime;
  }
}
// The count is fixed because each pass mixes a whole minute; the library would otherwise choose
// its own.
BENCHMARK(BM_OfflineMixFourLayers60s)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MusicFrame(benchmark::State& state) {
  FourLayers f;
  f.engine.RunFor(5);  // the fade-ins are running or done; loops take turns
  for (auto _ : state) f.engine.Step();
}
BENCHMARK(BM_MusicFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchmarks(&argc, argv)) return 1;
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (g_timesRealTime > 0)
    std::printf("offline mix of four layers at %d Hz: %.0fx real time (target: at least 200x)\n",
                eng::AudioSystem::kOutputRate, g_timesRealTime);
  // Looked up with find, so a benchmark that didn't run prints nothing.
  if (auto frame = reporter.times.find("BM_MusicFrame"); frame != reporter.times.end())
    std::printf("one frame of the music routines: %.2f us (target: under 20 us)\n", frame->second);
  benchmark::Shutdown();
  return 0;
}

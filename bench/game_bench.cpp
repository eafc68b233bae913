// One frame of a Jump game in the app's own scene with 30 sheep on screen,
// on the manual clock: routines, game logic, layout and both draw lists.
// The same scene's frame with no game running is measured in the same run;
// both figures are printed at the end next to the target of 0.5 ms a game
// frame (30x headroom in a phone's 16.6 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "engine/core/log.h"
#include "engine/gfx/world_draw_list.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/draw_list.h"
#include "farm/jumping_area_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "run_times_reporter.h"

namespace {

namespace fs = std::filesystem;
constexpr double kTargetMs = 0.5;
constexpr int kJumpType = 1;

struct Fixture {
  Fixture() {
    folder = fs::temp_directory_path() / ("sheep-game-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    eng::EngineConfig config;
    config.dataFolder = folder;
    engine = std::make_unique<eng::Engine>(config);
    sheep::app::RegisterMainScene(sheep::app::ClientOptions{});
    engine->world().LoadSceneNow(sheep::app::kMainSceneName);
    engine->RunFor(2);
    hub = engine->world().FindRoot("MainScript")->Get<sheep::MainScript>();
    hub->GetPlayerData().skipAllTutorials = true;
  }
  ~Fixture() {
    engine.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  sheep::GamePlayManagerScript& game() { return *hub->gamePlayManagerScript; }

  // A Jump game in play with the line doubled to 30 sheep.
  void StartGame() {
    game().StartGameMode(kJumpType);
    engine->RunFor(2.5);
    hub->jumpingAreaManagerScript->DrawGameSheeps(2);
    engine->RunFor(1);
  }
  void EndGame() {
    game().ExitGameMode();
    engine->RunFor(8);  // the cleared sheep are gone 6 s later
  }

  // One frame as the player sees it: the frame itself and both draw lists.
  void Frame() {
    engine->Step();
    eng::CollectWorldDrawList(world);
    benchmark::DoNotOptimize(eng::ui::CollectDrawList());
    benchmark::DoNotOptimize(world.data());
  }

  fs::path folder;
  std::unique_ptr<eng::Engine> engine;
  sheep::MainScript* hub = nullptr;
  std::vector<eng::WorldDrawItem> world;
};

Fixture* g_fixture = nullptr;
Fixture& F() { return *g_fixture; }

void BM_EmptyFrame(benchmark::State& state) {
  auto& f = F();
  for (auto _ : state) f.Frame();
}

// Holds and releases the jump button every 40 frames, so sheep keep jumping,
// walking off, fading and coming back while the clock and targets run.
void BM_JumpGameFrame30Sheep(benchmark::State& state) {
  auto& f = F();
  f.StartGame();
  int frame = 0;
  for (auto _ : state) {
    if (frame % 40 == 0) f.game().PressJumpButton();
    if (frame % 40 == 25) f.game().ReleaseJumpButton();
    ++frame;
    f.Frame();
    if (!f.game().inGame) {  // the time limit ran out: play on in a new game
      state.PauseTiming();
      f.StartGame();
      state.ResumeTiming();
    }
  }
  state.counters["sheep"] = static_cast<double>(f.game().createdGameSheepObjects.size());
  f.EndGame();
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JumpGameFrame30Sheep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  eng::Log::SetEnabled(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Fixture fixture;
  g_fixture = &fixture;
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_fixture = nullptr;
  double empty = reporter.times["BM_EmptyFrame"], game = reporter.times["BM_JumpGameFrame30Sheep"];
  if (empty > 0 && game > 0)
    std::printf("game frame with 30 sheep: %.3f ms, empty frame of the same scene: %.3f ms (%.1fx); target %.1f ms: %s\n",
                game, empty, game / empty, kTargetMs, game < kTargetMs ? "met" : "missed");
  benchmark::Shutdown();
  return 0;
}

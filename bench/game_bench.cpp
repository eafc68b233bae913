// One frame of a game of each type in the app's own scene, on the manual
// clock, at its busiest: Jump with 30 sheep on screen, the others with their
// own input every few frames and floating rewards about. A frame is the
// routines, game logic, layout and both draw lists. The same scene's frame
// with no game running is measured in the same run; every figure is printed
// at the end next to the target of 0.5 ms a game frame (30x headroom in a
// phone's 16.6 ms).
#include <benchmark/benchmark.h>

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
#include "main_scene_fixture.h"
#include "run_times_reporter.h"

namespace {

constexpr double kTargetMs = 0.5;

struct Fixture : MainSceneBenchFixture {
  Fixture() : MainSceneBenchFixture("sheep-game-bench", 2) {
    hub->GetPlayerData().skipAllTutorials = true;
  }

  sheep::GamePlayManagerScript& game() { return *hub->gamePlayManagerScript; }

  // A game in play; Jump with the line doubled to 30 sheep.
  void StartGame(sheep::GamePlayType type) {
    game().StartGameMode(static_cast<int>(type));
    engine->RunFor(2.5);
    if (type == sheep::GamePlayType::Jump) hub->jumpingAreaManagerScript->DrawGameSheeps(2);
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

  std::vector<eng::WorldDrawItem> world;
};

Fixture* g_fixture = nullptr;
Fixture& F() { return *g_fixture; }

void BM_EmptyFrame(benchmark::State& state) {
  auto& f = F();
  for (auto _ : state) f.Frame();
}

// What the player does in frame n of a game: Jump holds and releases every
// 40 frames, so sheep keep jumping, walking off, fading and coming back;
// Count, SheepRush and TimeItRight tap at their own pace; HowMany answers with
// the first button whenever the row is up; Watch runs by itself with its
// floating rewards on.
void Play(sheep::GamePlayManagerScript& game, sheep::GamePlayType type, int n) {
  using T = sheep::GamePlayType;
  const int period = type == T::Jump ? 40 : type == T::SheepRush ? 6 : type == T::Count ? 20 : 30;
  if (type == T::HowMany) {
    if (n % period == 0 && !game.howManyNumberButtons.empty())
      if (eng::ui::Button* button = game.howManyNumberButtons.front().get()) button->onClick.Invoke();
    return;
  }
  if (type == T::Watch) return;
  if (n % period == 0) game.PressJumpButton();
  if (n % period == (type == T::Jump ? 25 : 2)) game.ReleaseJumpButton();
}

void BM_GameFrame(benchmark::State& state, sheep::GamePlayType type) {
  auto& f = F();
  if (type == sheep::GamePlayType::Watch && !f.hub->GetPlayerData().watchSheepSpawnFloatingPointsOn)
    f.game().ToggleWatchSheepGameTypeFloatingPointsMode();
  f.StartGame(type);
  int frame = 0;
  for (auto _ : state) {
    Play(f.game(), type, frame++);
    f.Frame();
    if (!f.game().inGame || f.game().waitingForContinueGameWithGemPrompt) {  // over: play on in a new game
      state.PauseTiming();
      f.EndGame();
      f.StartGame(type);
      state.ResumeTiming();
    }
  }
  state.counters["sheep"] = static_cast<double>(f.game().createdGameSheepObjects.size());
  f.EndGame();
}

struct TypeRun {
  sheep::GamePlayType type;
  const char* name;
};
constexpr TypeRun kTypeRuns[] = {
    {sheep::GamePlayType::Jump, "BM_JumpGameFrame30Sheep"}, {sheep::GamePlayType::Count, "BM_CountGameFrame"},
    {sheep::GamePlayType::SheepRush, "BM_SheepRushGameFrame"},
    {sheep::GamePlayType::TimeItRight, "BM_TimeItRightGameFrame"},
    {sheep::GamePlayType::HowMany, "BM_HowManyGameFrame"}, {sheep::GamePlayType::Watch, "BM_WatchGameFrame"},
};

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  eng::Log::SetEnabled(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Fixture fixture;
  g_fixture = &fixture;
  for (const TypeRun& run : kTypeRuns)
    benchmark::RegisterBenchmark(run.name, BM_GameFrame, run.type)->Unit(benchmark::kMillisecond);
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_fixture = nullptr;
  const double empty = reporter.times["BM_EmptyFrame"];
  for (const TypeRun& run : kTypeRuns) {
    const double frame = reporter.times[run.name];
    if (empty > 0 && frame > 0)
      std::printf("%s: %.3f ms, empty frame of the same scene: %.3f ms (%.1fx); target %.1f ms: %s\n", run.name,
                  frame, empty, frame / empty, kTargetMs, frame < kTargetMs ? "met" : "missed");
  }
  benchmark::Shutdown();
  return 0;
}

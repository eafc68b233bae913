// One frame of a game of each type in the app's own scene, on the manual
// clock, at its busiest: Jump with 30 sheep on screen, the others with their
// own input every few frames and floating rewards about. A frame is the
// routines, game logic, layout and both draw lists. The same scene's frame
// with no game running is measured in the same run, and last the same idle
// frame with four times the bushes and decorations: an idle frame must not
// grow with the scene. Every figure is printed at the end next to its target
// and its ratio to the idle frame.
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
#include "engine/gfx/world_draw_list.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/draw_list.h"
#include "farm/bush_spawner_script.h"
#include "farm/decorations_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "main_scene_fixture.h"
#include "run_times_reporter.h"

namespace {

constexpr double kTargetMs = 0.5;
constexpr double kIdleTargetMs = 0.02;
constexpr double kJumpTargetMs = 0.15;
constexpr double kLargerSceneRatio = 1.2;
constexpr int kSceneryTimes = 4;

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
    benchmark::DoNotOptimize(eng::CollectWorldDrawList().data());
    benchmark::DoNotOptimize(eng::ui::CollectDrawList().data());
  }

  // Every bush and placed decoration `times` over, the copies beside the
  // first; gives how many there were.
  size_t MultiplyScenery(int times) {
    std::vector<eng::Node*> pieces;
    if (auto* bushes = engine->world().FindObjectOfType<sheep::BushSpawnScript>())
      for (auto& b : bushes->createdBushes)
        if (b) pieces.push_back(b.get());
    if (auto* d = hub->decorationsManagerScript.get())
      for (auto& [index, n] : d->decorationsOnMapList)
        if (n) pieces.push_back(n.get());
    for (eng::Node* p : pieces)
      for (int k = 1; k < times; ++k) {
        eng::Node& copy = eng::Instantiate(*p, p->parent());
        const float step = static_cast<float>(k);
        copy.transform().SetLocalPosition(p->transform().localPosition() + eng::Vec3{37 * step, 23 * step, 0});
      }
    engine->RunFor(2);  // the copies settle (their appearing runs out)
    return pieces.size();
  }
};

Fixture* g_fixture = nullptr;
Fixture& F() { return *g_fixture; }

void BM_EmptyFrame(benchmark::State& state) {
  auto& f = F();
  for (auto _ : state) f.Frame();
}

// Runs last: the scenery it adds stays.
void BM_EmptyFrameLargerScene(benchmark::State& state) {
  auto& f = F();
  const size_t pieces = f.MultiplyScenery(kSceneryTimes);
  for (auto _ : state) f.Frame();
  state.counters["scenery"] = static_cast<double>(pieces * kSceneryTimes);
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
  if (!StartBenchmarks(&argc, argv)) return 1;
  Fixture fixture;
  g_fixture = &fixture;
  for (const TypeRun& run : kTypeRuns)
    benchmark::RegisterBenchmark(run.name, BM_GameFrame, run.type)->Unit(benchmark::kMillisecond);
  // The same idle frame again after the games, so the larger scene is set
  // against the scene it grew from.
  benchmark::RegisterBenchmark("BM_EmptyFrameAfterGames", BM_EmptyFrame)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_EmptyFrameLargerScene", BM_EmptyFrameLargerScene)->Unit(benchmark::kMillisecond);
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_fixture = nullptr;
  const double empty = reporter.times["BM_EmptyFrame"];
  if (empty > 0)
    std::printf("idle frame of the main scene: %.4f ms; target %.2f ms: %s\n", empty, kIdleTargetMs,
                empty < kIdleTargetMs ? "met" : "missed");
  const double after = reporter.times["BM_EmptyFrameAfterGames"];
  if (const double larger = reporter.times["BM_EmptyFrameLargerScene"]; after > 0 && larger > 0)
    std::printf("idle frame with %dx the bushes and decorations: %.4f ms (%.2fx the idle frame of %.4f ms just "
                "before); target %.1fx: %s\n",
                kSceneryTimes, larger, larger / after, after, kLargerSceneRatio,
                larger / after < kLargerSceneRatio ? "met" : "missed");
  if (const double jump = reporter.times["BM_JumpGameFrame30Sheep"]; empty > 0 && jump > 0)
    std::printf("Jump frame with 30 sheep: %.3f ms (%.1fx the idle frame); target %.2f ms: %s\n", jump,
                jump / empty, kJumpTargetMs, jump < kJumpTargetMs ? "met" : "missed");
  for (const TypeRun& run : kTypeRuns) {
    const double frame = reporter.times[run.name];
    if (empty > 0 && frame > 0)
      std::printf("%s: %.3f ms, empty frame of the same scene: %.3f ms (%.1fx); target %.1f ms: %s\n", run.name,
                  frame, empty, frame / empty, kTargetMs, frame < kTargetMs ? "met" : "missed");
  }
  benchmark::Shutdown();
  return 0;
}

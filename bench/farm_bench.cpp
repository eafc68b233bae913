// The farm view in the app's own scene with every building placed, 200
// decorations and 50 sheep: one frame of panning it (routines, layout and
// both draw lists, not pixels), and the asset catalogue's lookup of every key
// that has an address, and the scene's procedural ground generated anew.
// Prints the figures at the end; the targets are a farm frame under 2 ms and
// the ground under 20 ms.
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
#include "engine/anim/sprite_renderer.h"
#include "engine/gfx/world_draw_list.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/draw_list.h"
#include "farm/buildings_database_script.h"
#include "farm/decoration_move_script.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_manager_script.h"
#include "farm/jumping_area_manager_script.h"
#include "farm/procedural_ground_script.h"
#include "farm/slideable_panel_script.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_sheep_object_script.h"
#include "main_scene_fixture.h"
#include "run_times_reporter.h"

namespace {

constexpr double kTargetMs = 2.0;
constexpr double kGroundTargetMs = 20.0;
constexpr int kDecorations = 200;
constexpr size_t kSheep = 50;

struct Fixture : MainSceneBenchFixture {
  Fixture() : MainSceneBenchFixture("sheep-farm-bench", 1) {
    farm = hub->farmManagerScript.get();
    PlaceEveryBuilding();
    AddDecorations();
    AddSheep();
    farm->OpenFarmWorldView(true);
    engine->RunFor(3);  // pictures load, the first camera flight ends
  }
  // Level 3 of every building kind, and the extra slots the farm house opens.
  void PlaceEveryBuilding() {
    sheep::UserBuildingsInfoResult buildings;
    for (int kind : {1, 2, 3, 4, 5, 8, 9, 10}) buildings.user_buildings_info.push_back({kind, 0, 2, 3, "", "", false});
    for (int slot = 0; slot < 4; ++slot) buildings.user_buildings_info.push_back({6, slot, 1 + slot, 3, "", "", false});
    buildings.user_buildings_info.push_back({11, 0, 0, 0, "", "", false});
    buildings.user_buildings_info.push_back({11, 1, 2, 0, "", "", false});
    hub->GetPlayerData().saved_user_buildings_info = buildings;
    farm->DrawFarmBuildings();
  }

  // Decorations are plain world sprites here: a farm with 200 of them draws
  // as many sprites on top of the buildings.
  void AddDecorations() {
    eng::Node& holder = engine->world().CreateObject("BenchDecorations");
    for (int i = 0; i < kDecorations; ++i) {
      eng::Node& d = engine->world().CreateObject("Decoration", &holder);
      d.transform().SetLocalPosition({-3000.f + 300.f * static_cast<float>(i % 20), -3000.f + 300.f * static_cast<float>(i / 20), 0});
      auto& r = d.Add<eng::SpriteRenderer>();
      r.size = {120, 120};
      r.sortingOrder = 5;
    }
  }

  void AddSheep() {
    hub->jumpingAreaManagerScript->DrawGameSheeps(4);
    engine->RunFor(1);
    auto& sheep = hub->gamePlayManagerScript->createdGameSheepObjects;
    while (sheep.size() > kSheep) {
      if (sheep.back()) eng::Destroy(sheep.back()->node());
      sheep.pop_back();
    }
  }

  // One frame as the player drags the map: the move, the frame, both draw lists.
  void PanFrame() {
    eng::ui::PointerEvent e;
    e.pressPosition = {540, 900};
    e.position = {540.f + static_cast<float>(step % 200) - 100.f, 900};
    e.delta = {1, 0};
    ++step;
    farm->worldSlideablePanelScript->OnPointerMove(e);
    engine->Step();
    sprites = eng::CollectWorldDrawList().size();
    benchmark::DoNotOptimize(eng::ui::CollectDrawList().data());
  }

  sheep::FarmManagerScript* farm = nullptr;
  size_t sprites = 0;
  int step = 0;
};

Fixture* g_fixture = nullptr;
Fixture& F() { return *g_fixture; }

void BM_FarmPanFrame(benchmark::State& state) {
  auto& f = F();
  eng::ui::PointerEvent press;
  press.position = press.pressPosition = {540, 900};
  f.farm->worldSlideablePanelScript->OnPointerDown(press);
  for (auto _ : state) f.PanFrame();
  f.farm->worldSlideablePanelScript->OnPointerUp(press);
  state.counters["sprites"] = static_cast<double>(f.sprites);
}

// Every key of the catalogue that has an address, looked up once.
void BM_CatalogueLookupAllAddresses(benchmark::State& state) {
  auto& f = F();
  sheep::BuildingsDatabaseScript& db = *f.farm->buildingDatabaseScript;
  db.FillBuildingsDatabase();
  std::vector<const sheep::BuildingDatabaseObject*> keys;
  for (const auto& e : db.buildingsDatabase)
    if (!e.skin_sprite_addressable_path.empty()) keys.push_back(&e);
  for (auto _ : state)
    for (const auto* k : keys)
      benchmark::DoNotOptimize(db.FindBuildingDatabaseObject(k->genericType, k->building_type, k->building_skin_id));
  state.counters["addresses"] = static_cast<double>(keys.size());
}

// The scene's ground, drawn again from its settings; the replaced pieces go
// in an untimed frame so they do not pile up.
void BM_GenerateFarmGround(benchmark::State& state) {
  auto& f = F();
  auto* ground = f.engine->world().FindObjectOfType<sheep::ProceduralGroundPattern2D>();
  if (!ground) {
    state.SkipWithError("no procedural ground in the scene");
    return;
  }
  for (auto _ : state) {
    ground->GenerateGround();
    state.PauseTiming();
    f.engine->Step();
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>((ground->widthVertices - 1) * (ground->heightVertices - 1));
}

// One decoration in edit mode dragged across the 200 others: the move with
// its record write, the frame and both draw lists.
void BM_DragDecorationAmong200(benchmark::State& state) {
  auto& f = F();
  sheep::DecorationsManagerScript* decorations = f.hub->decorationsManagerScript.get();
  auto& placed = f.hub->GetPlayerData().user_placed_decorations_info_result;
  if (!decorations) {
    state.SkipWithError("no decorations manager in the scene");
    return;
  }
  if (!placed) placed.emplace();
  constexpr int kBenchIndex = 1 << 20;
  sheep::UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject record;
  record.decoration_index = kBenchIndex;
  record.user_selected_size = "1";
  record.map_position_x = record.map_position_y = "0";
  placed->user_placed_decorations_info.push_back(record);
  eng::Node& n = f.engine->world().CreateObject("DraggedDecoration");
  auto& move = n.Add<sheep::DecorationMoveScript>();
  move.mainscript = f.hub;
  move.decorationsManagerScript = decorations;
  move.picture = &n.Add<eng::SpriteRenderer>();
  move.picture->size = {120, 120};
  auto& drag = f.engine->world().CreateObject("DragArea", &n).Add<sheep::DecorationMoveScriptMoveHelperScript>();
  drag.decorationMoveScript = &move;
  drag.slideablePanelScript = f.farm->worldSlideablePanelScript;
  move.SetPlacedDecorationInfo(record);
  f.engine->Step();
  eng::ui::PointerEvent e;
  e.position = e.pressPosition = {540, 900};
  drag.OnPointerDown(e);
  int step = 0;
  for (auto _ : state) {
    e.position = {340.f + static_cast<float>(step++ % 400), 900};
    drag.OnDrag(e);
    f.engine->Step();
    benchmark::DoNotOptimize(eng::CollectWorldDrawList().data());
    benchmark::DoNotOptimize(eng::ui::CollectDrawList().data());
  }
  drag.OnPointerUp(e);
  eng::Destroy(n);
  std::erase_if(placed->user_placed_decorations_info, [](const auto& d) { return d.decoration_index == kBenchIndex; });
  f.engine->Step();
}

BENCHMARK(BM_FarmPanFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragDecorationAmong200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueLookupAllAddresses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateFarmGround)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchmarks(&argc, argv)) return 1;
  Fixture fixture;
  g_fixture = &fixture;
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_fixture = nullptr;
  double frame = reporter.times["BM_FarmPanFrame"], lookup = reporter.times["BM_CatalogueLookupAllAddresses"];
  if (frame > 0)
    std::printf("farm pan frame (all buildings, %d decorations, %zu sheep): %.3f ms; target %.1f ms: %s\n",
                kDecorations, kSheep, frame, kTargetMs, frame < kTargetMs ? "met" : "missed");
  if (double drag = reporter.times["BM_DragDecorationAmong200"]; drag > 0)
    std::printf("decoration drag frame (among %d decorations): %.3f ms; target %.1f ms: %s\n", kDecorations, drag,
                kTargetMs, drag < kTargetMs ? "met" : "missed");
  if (lookup > 0) std::printf("catalogue lookup of every address: %.1f us\n", lookup);
  if (double ground = reporter.times["BM_GenerateFarmGround"]; ground > 0)
    std::printf("farm ground generation: %.3f ms; target %.1f ms: %s\n", ground, kGroundTargetMs,
                ground < kGroundTargetMs ? "met" : "missed");
  benchmark::Shutdown();
  return 0;
}

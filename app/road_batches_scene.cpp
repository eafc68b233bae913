// The road batches on the farm map, the drum roller's component side and the
// build view's panel (the hub's buy-road panel).
#include <string>

#include "app/scene_parts.h"
#include "app/scene_parts_list.h"
#include "core/main_script.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "farm/button_in_slideable_panel.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "protocol/farm_roads.h"
#include "ui/easy_find_in_parent.h"

namespace sheep::app {

namespace {

const eng::Color kRoadColor{0.62f, 0.55f, 0.45f, 1};
const eng::Color kPanelColor{0.93f, 0.95f, 0.88f, 1};
constexpr float kBatchLength = 1200;
constexpr eng::Vec2 kDotSize{90, 90};

// Stand-in layout: eight batches a row, rows downwards from the farm's road.
eng::Vec3 BatchPosition(int k) {
  return {-4200.f + static_cast<float>(k % 8) * 1200.f, 2200.f - static_cast<float>(k / 8) * 900.f, 0};
}

eng::Node& RoadPiece(eng::SceneBuilder& b, eng::Node& road, const char* name, float x) {
  eng::Node& piece = b.Object(name, &road);
  piece.transform().SetLocalPosition({x, 0, 0});
  auto& sprite = b.Add<eng::SpriteRenderer>(piece);
  sprite.size = {kBatchLength / 2, 160};
  sprite.color = kRoadColor;
  sprite.sortingOrder = -40;
  return piece;
}

void AddRoadBatchObjects(eng::SceneBuilder& b, eng::Node& world, FarmCertStarsScript& certs) {
  eng::Node& holder = b.Object("RoadBatches", &world);
  for (int k = 0; k < protocol::road_batches::kRoadBatchCount; ++k) {
    eng::Node& batch = b.Object("RoadBatch_" + std::to_string(k), &holder);
    batch.transform().SetLocalPosition(BatchPosition(k));
    eng::Node& road = b.Object("Road", &batch, false);
    RoadPiece(b, road, "PieceStart", -kBatchLength / 4);
    RoadPiece(b, road, "PieceEnd", kBatchLength / 4);
    eng::Node& dots = b.Object("Dots", &batch);
    b.Add<EasyFindInParent>(batch).easyAccess = {&road, &dots};
    certs.roadBatchTransformsList.emplace_back(&batch);
  }
}

// A dot is pressed on the map: its button passes drags on to the map view.
void AddDotPrototype(eng::SceneBuilder& b, eng::Node& world, FarmCertStarsScript& certs, FarmManagerScript& farm) {
  eng::Node& dot = b.Ui("WhiteRoadDot", &world, false);
  dot.rect()->SetSizeDelta(kDotSize);
  auto& sprite = b.Add<eng::SpriteRenderer>(dot);
  sprite.size = kDotSize;
  sprite.sortingOrder = 30;
  b.Add<eng::ui::Image>(dot);
  b.Add<eng::ui::Button>(dot);
  b.Add<ButtonInSlideablePanel>(dot).slideablePanelScript = farm.worldSlideablePanelScript;
  b.Add<EasyFindInParent>(dot).easyAccess = {&dot};
  certs.whiteRoadDotPrototype = &dot;
}

void BuildBuyRoadPanel(eng::SceneBuilder& b, eng::Node& panel, FarmCertStarsScript& certs) {
  // Above the farm view's menu button along the foot of the screen.
  eng::Node& box = Box(b, panel, "BuildSelectedRoadPanel", {0, -500}, {1000, 360}, kPanelColor);
  certs.buildSelectedRoadPanelBox = &panel;
  certs.selectARoadToBuildText = &Label(b, box, "SelectARoadText", "Tap a dotted road to choose it", 44, {0, 60},
                                        {900, 100}).node();
  eng::ui::Button& build = TextButton(b, box, "BuildSelectedRoadButton", "Build road", {180, -90});
  build.onClick.AddPersistent(certs, [](FarmCertStarsScript& c) { c.BuildRoadBatchCall(); });
  certs.buildSelectedRoadButtonTransform = &build.node();
  eng::ui::Button& close = TextButton(b, box, "CloseRoadBuildViewButton", "Close", {-280, -90}, {300, 120});
  close.onClick.AddPersistent(certs, [](FarmCertStarsScript& c) { c.CloseRoadBuildView(); });
}

}  // namespace

void BuildRoadBatches(SceneContext& ctx) {
  eng::SceneBuilder& b = ctx.b;
  FarmManagerScript& farm = ctx.Need(ctx.hub.farmManagerScript, "farmManagerScript");
  FarmCertStarsScript& certs = ctx.Need(farm.farmCertStarsScript, "farmCertStarsScript");
  eng::Node& world = ctx.At(Anchor::World);
  eng::Node& panel = ctx.Need(ctx.hub.BuyRoadPanelBoxTransform, "BuyRoadPanelBoxTransform");
  eng::Node& machine = ctx.At(Anchor::DrumRoller);
  certs.drumRollerMachineTransform = &machine;
  // The machine stands on the farm while a road is still to be built; a tap opens the build view.
  ctx.Need(machine.Get<eng::ui::Button>(), "the DrumRoller's button")
      .onClick.AddPersistent(certs, [](FarmCertStarsScript& c) { c.OpenRoadBuildViewFromMachine(); });
  AddRoadBatchObjects(b, world, certs);
  AddDotPrototype(b, world, certs, farm);
  BuildBuyRoadPanel(b, panel, certs);
}

}  // namespace sheep::app

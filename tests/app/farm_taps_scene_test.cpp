// The farm's objects answer the pointer in the app's own scene: a tap on a
// building opens its info box, a tap on a placed decoration starts its edit,
// a drag on empty farm (or from a building) pans the map without a click,
// and the interface's panels over the farm still take the pointer first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/main_script.h"
#include "engine/input/input_script.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/decoration_move_script.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_manager_script.h"
#include "app/signed_in_main_scene.h"

using namespace sheep;

namespace {

constexpr int kBarn = 2;
// Between the two columns of buildings: nothing stands here.
constexpr eng::Vec3 kEmptyFarm{0, 350, 0};
constexpr eng::Vec3 kDecorationAt{0, -700, 0};

class FarmTapsSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  void SetUp() override {
    SignedInMainSceneTest::SetUp();
    PlayerData& data = hub().GetPlayerData();
    data.saved_user_buildings_info.emplace();
    for (int kind : {1, kBarn, 3, 4, 5}) {
      auto& r = data.saved_user_buildings_info->user_buildings_info.emplace_back();
      r.building_type = kind;
      r.building_skin_id = 1;
      r.level = 2;
    }
    data.user_placed_decorations_info_result.emplace();
    auto& d = data.user_placed_decorations_info_result->user_placed_decorations_info.emplace_back();
    d.decoration_index = 0;
    d.decoration_skin_id = 1;
    d.map_position_x = std::to_string(static_cast<int>(kDecorationAt.x));
    d.map_position_y = std::to_string(static_cast<int>(kDecorationAt.y));
    farm().DrawFarmBuildings();
    hub().decorationsManagerScript->RedrawPlacedDecorations();
    eng::InputScript().TapNode("MainUICanvas/ParentSafeArea/CanvasInnerHolder/MainPanel/FarmButton");
    engine->RunFor(1);
    ASSERT_TRUE(farm().currentlyFarmViewOpened);
  }

  FarmManagerScript& farm() { return *hub().farmManagerScript; }
  static eng::Vec2 OnScreen(eng::Vec3 world) { return eng::Camera::Main()->WorldToScreenPoint(world); }
  static std::string HitAt(eng::Vec3 world) {
    eng::Node* n = eng::ui::EventSystem::Raycast(OnScreen(world));
    return n ? n->name : "none";
  }
  void Tap(eng::Vec3 world) {
    eng::InputScript input;
    input.Tap(OnScreen(world));
    engine->Step(input.framesPending());
    engine->RunFor(0.1);
  }
  eng::Vec3 CameraAt() { return hub().mainCamera->transform().position(); }
  eng::Vec3 BarnAt() { return farm().barnBottomTileScript->node().transform().position(); }
};

TEST_F(FarmTapsSceneTest, ATapOnABuildingOpensItsInfoBoxAndEmptyFarmOpensNothing) {
  EXPECT_EQ(HitAt(kEmptyFarm), "FarmPointerSurface");
  Tap(kEmptyFarm);
  EXPECT_EQ(farm().lastOpenedBuildingInfoBox_buildingType, -1);

  EXPECT_NE(HitAt(BarnAt()), "FarmPointerSurface");
  Tap(BarnAt());
  EXPECT_EQ(farm().lastOpenedBuildingInfoBox_buildingType, kBarn);
  EXPECT_EQ(farm().lastOpenedBuildingInfoBox_buildingSlotIndex, 0);
}

TEST_F(FarmTapsSceneTest, ATapOnAPlacedDecorationStartsItsEdit) {
  ASSERT_EQ(hub().decorationsManagerScript->decorationsOnMapList.size(), 1u);
  eng::Node& placed = *hub().decorationsManagerScript->decorationsOnMapList.begin()->second;
  DecorationMoveScript& move = *placed.Get<DecorationMoveScript>();
  ASSERT_FALSE(move.IsInEditMode());
  EXPECT_EQ(HitAt(placed.transform().position()), "TapArea");
  Tap(placed.transform().position());
  EXPECT_TRUE(move.IsInEditMode());
}

TEST_F(FarmTapsSceneTest, DragsOnTheFarmPanTheMapAndDoNotClick) {
  for (bool fromBarn : {false, true}) {
    const char* name = fromBarn ? "from a building" : "from empty farm";
    const eng::Vec3 before = CameraAt();
    const eng::Vec2 start = OnScreen(fromBarn ? BarnAt() : kEmptyFarm);
    eng::InputScript input;
    input.Drag(start, start + eng::Vec2{-300, 0}, 6);
    engine->Step(input.framesPending());
    engine->RunFor(0.5);
    // Dragging the farm left moves the camera right.
    EXPECT_GT(CameraAt().x, before.x + 100) << name;
    EXPECT_EQ(farm().lastOpenedBuildingInfoBox_buildingType, -1) << name;
  }
}

TEST_F(FarmTapsSceneTest, APanelOverTheFarmTakesThePointerFirst) {
  eng::Node& menu = *farm().MainMenuButtonForFarmView;
  const eng::Vec2 at = eng::ui::ScreenCentre(menu);
  // The farm lies under the button too, but the button takes the tap.
  const std::vector<eng::Node*> hits = eng::ui::EventSystem::RaycastAll(at);
  ASSERT_GE(hits.size(), 2u);
  EXPECT_EQ(hits.back()->name, "FarmPointerSurface");
  eng::InputScript input;
  input.Tap(at);
  engine->Step(input.framesPending());
  EXPECT_FALSE(farm().currentlyFarmViewOpened);
}

}  // namespace

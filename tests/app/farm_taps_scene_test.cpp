// The farm's objects answer the pointer in the app's own scene: a tap on a
// building opens its info box, a tap on a placed decoration starts its edit,
// the sign, the drum roller and the shipping box open their panels (which
// close by buttons clear of the farm view's menu button),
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
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "ui/tolvern_warning_manager.h"
#include "protocol/farm.h"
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

// Each farm object opens its panel by a tap where the farm view shows it.
TEST_F(FarmTapsSceneTest, EachFarmObjectOpensItsPanelByATap) {
  // The jumping area's ground lies beside the farm view's menu button, not under it.
  Tap(farm().sheepJumpingAreaBottomTileScript->node().transform().position());
  EXPECT_EQ(farm().lastOpenedBuildingInfoBox_buildingType, 11);
  for (const eng::Ref<eng::Node>& dialog : hub().tolvernWarningManager->allCreatedCurrentWarnings)
    if (dialog) dialog->SetActive(false);

  // One star earns a road and two decorations; one decoration is placed.
  PlayerData& data = hub().GetPlayerData();
  data.appUser.emplace().user_cert_stars_info.beautiful_farms_comitee_stars = 1;
  GameGeneralCertStarLevelsInfo table;
  for (const char* award : {protocol::farm::kAwardRoadBatch, protocol::farm::kAwardDecoration}) {
    auto& a = table.cert_rewards_for_levels.emplace_back();
    a.for_level = 1;
    a.award_type = award;
    a.award_count = std::string(award) == protocol::farm::kAwardDecoration ? 2 : 1;
  }
  data.farm_cert_stars_info = table;
  data.user_decoration_skins_inventory_result.emplace();
  FarmCertStarsScript& certs = *farm().farmCertStarsScript;
  certs.ReDrawCurrentStarsMap(false, false, false);
  engine->RunFor(0.5);
  eng::Node& decoration = *hub().decorationsManagerScript->decorationsOnMapList.begin()->second;

  // The banners of this test's refused calls would lie over the farm's top row.
  engine->world().FindPath("MainUICanvas/Notifications")->SetActive(false);
  eng::Node& roadPanel = *hub().BuyRoadPanelBoxTransform;
  eng::Node& movePanel = *hub().DecorationMovePanelBoxTransform;
  eng::Node& chooser = *farm().buildingSkinChooserPanel;
  const struct {
    const char* name;
    eng::Node* object;
    eng::Node* panel;
    eng::Node* close;  // taken where the screen shows it, clear of the farm view's menu button
  } cases[] = {
      {"certificate sign", farm().farmCertSign_buttonIconsGrid->parent(), certs.farmCertsPanelAllListView.get(),
       certs.certPanelCloseAllButton.get()},
      {"shipping box", hub().decorationsManagerScript->decorationShippingBox.get(), &chooser, chooser.Find("Close")},
      {"placed decoration", &decoration, &movePanel, movePanel.Find("EndDecorationEditButton")},
      {"drum roller", certs.drumRollerMachineTransform.get(), &roadPanel,
       roadPanel.Find("BuildSelectedRoadPanel/CloseRoadBuildViewButton")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.object->activeInHierarchy());
    ASSERT_FALSE(c.panel->activeInHierarchy());
    Tap(c.object->transform().position());
    EXPECT_TRUE(c.panel->activeInHierarchy());
    eng::InputScript input;
    input.Tap(eng::ui::ScreenCentre(*c.close));
    engine->Step(input.framesPending());
    engine->RunFor(0.3);
    EXPECT_FALSE(c.panel->activeInHierarchy());
  }
  EXPECT_EQ(certs.starMapPointBoxes.size(), 30u) << "the list shows the star map";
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

// The farm in the app's own scene: the buildings stand on their tile grids
// from the saved records, the main menu's farm button enters the farm view
// and repeats the farm's icons, and the farm view's menu button leaves it;
// placed decorations and the light-bulb cabinet's sign show their pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/gfx/image.h"
#include "engine/gfx/screen_capture.h"
#include "engine/gfx/world_draw_list.h"
#include "engine/input/input_script.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/decoration_move_script.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_manager_script.h"
#include "farm/light_bulb_cabinet_script.h"
#include "farm/slideable_panel_script.h"
#include "support/engine_fixture.h"
#include "app/signed_in_main_scene.h"

using namespace sheep;

namespace {

constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";

class FarmSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  FarmManagerScript& farm() { return *hub().farmManagerScript; }

  // The captured colour at a world point, as the main camera shows it.
  static eng::Rgba8 ShownAt(const eng::Painter& picture, eng::Vec3 world) {
    const eng::Vec2 screen{static_cast<float>(picture.width()), static_cast<float>(picture.height())};
    const eng::Vec2 p = eng::Camera::Main()->WorldToScreenPoint(world, screen);
    return picture.PixelAt(static_cast<int>(p.x), picture.height() - 1 - static_cast<int>(p.y));
  }
  static void ExpectColour(eng::Rgba8 shown, const uint8_t* expected, const std::string& what) {
    const int got[] = {shown.r, shown.g, shown.b};
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 8) << what << " channel " << c;
  }
  // The colour at the middle of a loaded picture.
  static const uint8_t* MiddleOf(const eng::Image& art) {
    return &art.pixels[(static_cast<size_t>(art.height / 2) * art.width + art.width / 2) * 4];
  }
  void LookAt(eng::Vec3 at) {
    eng::Transform& camera = hub().mainCamera->transform();
    camera.SetPosition({at.x, at.y, camera.position().z});
    engine->Step();
  }

  static UserBuildingsInfoResult_UserBuildingInfoObject Building(int kind, int slot, int level) {
    UserBuildingsInfoResult_UserBuildingInfoObject r;
    r.building_type = kind;
    r.building_slot_index = slot;
    r.building_skin_id = 1;
    r.level = level;
    return r;
  }
  // A farm a few levels in: a farm house with two extra slots (one built),
  // food production in its second range.
  void SaveFarm() {
    PlayerData& data = hub().GetPlayerData();
    data.general_building_level_info.emplace();
    auto& tables = data.general_building_level_info->building_level_info;
    tables.farm_house.building_stats.emplace_back().to_level = 20;
    tables.farm_house.building_stats[0].base_stats.push_back({"ExtraBuildingSlots", 2});
    for (int to : {5, 10, 15}) tables.food_production.construction_levels_info.emplace_back().to_level = to;
    for (int to : {2, 5, 10}) tables.barn.construction_levels_info.emplace_back().to_level = to;
    data.saved_user_buildings_info.emplace();
    data.saved_user_buildings_info->user_buildings_info = {
        Building(1, 0, 3), Building(2, 0, 5), Building(3, 0, 1), Building(4, 0, 2), Building(5, 0, 7),
        Building(6, 0, 1)};
  }
};

TEST_F(FarmSceneTest, TheFarmButtonEntersTheFarmWithItsBuildingsAndTheMenuButtonLeavesIt) {
  SaveFarm();
  farm().DrawFarmBuildings();
  farm().ShowBuildingTopIcons(true, 2, FarmManagerScript::kConstructionIcon, [] {}, 0);
  farm().ShowBuildingTopIcons(true, 2, FarmManagerScript::kCashRevenueIcon, [] {}, 0);
  engine->RunFor(0.5);

  // Every place with a record has it; the second extra slot is open but empty, the others closed.
  for (auto* tile : {&farm().farmHouseBottomTileScript, &farm().barnBottomTileScript,
                     &farm().foodProductionBottomTileScript})
    EXPECT_TRUE((*tile)->assignedBuildingRecord.has_value());
  const auto& extra = farm().extraBuildingBottomTileScriptsList;
  ASSERT_GE(extra.size(), 3u);
  EXPECT_TRUE(extra[0]->node().activeSelf() && extra[1]->node().activeSelf());
  EXPECT_FALSE(extra[2]->node().activeSelf());
  EXPECT_FALSE(farm().gemMineBottomTileScript->node().activeSelf());
  EXPECT_TRUE(farm().wheatFieldTransforms[1]->activeSelf());
  EXPECT_FALSE(farm().wheatFieldTransforms[2]->activeSelf());
  // The barn's icons stand side by side over it; the farm button repeats them.
  eng::Node& barnRow = *farm().barnBottomTileScript->buttonIconsGrid;
  ASSERT_EQ(barnRow.childCount(), 2u);
  EXPECT_GT(barnRow.child(1)->transform().position().x, barnRow.child(0)->transform().position().x + 100);
  EXPECT_NEAR(barnRow.child(0)->transform().position().y, barnRow.transform().position().y, 1);
  EXPECT_EQ(farm().mainMenuFarmButton_ButtonIconsGrid->childCount(), 2u);
  EXPECT_FALSE(farm().mainMenuFarmButton_SeemsFineText->activeSelf());
  const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS");
  if (keep) eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "farm_main_menu.png");

  eng::InputScript().TapNode(std::string(kHolder) + "MainPanel/FarmButton");
  engine->RunFor(1);
  EXPECT_TRUE(farm().currentlyFarmViewOpened);
  EXPECT_FALSE(hub().MainPanelTransform->activeSelf());
  EXPECT_TRUE(farm().MainMenuButtonForFarmView->activeSelf());
  EXPECT_TRUE(farm().worldSlideablePanelScript->draggable);
  const eng::Vec3 camera = hub().mainCamera->transform().position();
  const eng::Vec3 point = farm().farmViewAutoCameraPoint->transform().position();
  EXPECT_NEAR(camera.x, point.x, 1);
  EXPECT_NEAR(camera.y, point.y, 1);

  auto picture = eng::CaptureScreen();
  ASSERT_TRUE(picture);
  if (keep) picture->WritePng(std::filesystem::path(keep) / "farm_buildings.png");

  eng::InputScript().TapNode(std::string(kHolder) + "MainMenuButtonForFarmView");
  engine->Step();
  EXPECT_FALSE(farm().currentlyFarmViewOpened);
  EXPECT_TRUE(hub().MainPanelTransform->activeSelf());
  EXPECT_FALSE(farm().MainMenuButtonForFarmView->activeSelf());
  EXPECT_FALSE(farm().worldSlideablePanelScript->draggable);
}

TEST_F(FarmSceneTest, ADecoratedFarmDrawsEachPlacedDecorationOnce) {
  SaveFarm();
  PlayerData& data = hub().GetPlayerData();
  data.user_placed_decorations_info_result.emplace();
  for (int i = 0; i < 3; ++i) {
    UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject d;
    d.decoration_index = i;
    d.decoration_skin_id = i + 1;
    d.map_position_x = std::to_string(static_cast<int>(DecorationsManagerScript::kNewDecorationX) + 350 * i);
    d.map_position_y = std::to_string(static_cast<int>(DecorationsManagerScript::kNewDecorationY));
    d.is_flipped = i == 1;
    data.user_placed_decorations_info_result->user_placed_decorations_info.push_back(d);
  }
  farm().DrawFarmBuildings();
  DecorationsManagerScript& decorations = *hub().decorationsManagerScript;
  decorations.RedrawPlacedDecorations();
  decorations.RedrawPlacedDecorations();  // a redraw replaces what the last one drew
  eng::InputScript().TapNode(std::string(kHolder) + "MainPanel/FarmButton");
  engine->RunFor(1);  // the pictures load in later frames
  ASSERT_EQ(decorations.decorationsOnMapList.size(), 3u);
  EXPECT_EQ(decorations.decorationsHolder->childCount(), 3u) << "one object a placed decoration";
  for (auto& [index, object] : decorations.decorationsOnMapList) {
    ASSERT_TRUE(object) << index;
    EXPECT_TRUE(object->activeInHierarchy()) << index;
  }
  // The picture looks at the middle decoration.
  LookAt(decorations.decorationsOnMapList.at(1)->transform().position());
  auto picture = eng::CaptureScreen();
  ASSERT_TRUE(picture);
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    picture->WritePng(std::filesystem::path(keep) / "farm_decorated.png");
  if (projectAssets.empty()) GTEST_SKIP() << "SHEEP_SOURCE_DIR not set: the project's pictures are not found";

  // Each decoration shows its own picture's colour where it stands, over the
  // ground, and stands about as tall as a house.
  const std::vector<eng::WorldDrawItem> drawn = eng::CollectWorldDrawList();
  auto heightOf = [&](const eng::SpriteRenderer* r) {
    auto it = std::find_if(drawn.begin(), drawn.end(), [r](const eng::WorldDrawItem& d) { return d.renderer == r; });
    return it == drawn.end() ? 0.f : it->rect.height;
  };
  const float house = heightOf(farm().farmHouseBottomTileScript->buildingSpriteRenderer.get());
  ASSERT_GT(house, 0);
  for (auto& [index, object] : decorations.decorationsOnMapList) {
    const eng::SpriteRenderer& sprite = *object->Get<DecorationMoveScript>()->picture;
    ASSERT_TRUE(sprite.sprite && sprite.sprite->image && sprite.sprite->image->Valid()) << index << ": not loaded";
    const uint8_t* middle = MiddleOf(*sprite.sprite->image);
    ASSERT_EQ(middle[3], 255) << index << ": the art's middle should be opaque";
    ExpectColour(ShownAt(*picture, sprite.node().transform().position()), middle,
                 "decoration " + std::to_string(index));
    EXPECT_GT(heightOf(&sprite), house / 3) << index;
    EXPECT_LT(heightOf(&sprite), house * 1.5f) << index;
  }
}

// The light-bulb cabinet's sign stands on the farm map with a picture of its own.
TEST_F(FarmSceneTest, TheCabinetSignShowsOnTheFarmMap) {
  SaveFarm();
  farm().DrawFarmBuildings();
  eng::InputScript().TapNode(std::string(kHolder) + "MainPanel/FarmButton");
  engine->RunFor(1);
  eng::Node& sign = hub().lightBulbCabinetScript->worldLogoAnimator->node();
  const eng::SpriteRenderer* sprite = sign.Get<eng::SpriteRenderer>();
  ASSERT_TRUE(sprite && sprite->sprite && sprite->sprite->image && sprite->sprite->image->Valid());
  LookAt(sign.transform().position());
  auto picture = eng::CaptureScreen();
  ASSERT_TRUE(picture);
  ExpectColour(ShownAt(*picture, sign.transform().position()), MiddleOf(*sprite->sprite->image), "sign");
}

}  // namespace

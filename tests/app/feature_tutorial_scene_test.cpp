// The farm tutorials in the app's own scene, driven page by page with taps:
// the view's button, the highlighted target through the mask's hole, the
// farm's buildings; a tap outside the hole is swallowed while the view shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/main_script.h"
#include "engine/anim/animator.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "farm/building_bottom_tile_grid_script.h"
#include "farm/farm_manager_script.h"
#include "gameplay/game_play_manager_script.h"
#include "app/feature_tutorial_scene.h"
#include "barn_audio/sheeps_inventory_manager_script.h"
#include "protocol/barn.h"
#include "tutorial/tutorial_manager_script.h"

using namespace sheep;

namespace {

// Adds one second of engine time to the shared setup, so each test starts from a scene that has
// already run, and adds a raycast helper for asking what would take a tap.
class FeatureTutorialSceneTest : public testing_support::FeatureTutorialSceneBase {
 protected:
  void SetUp() override {
    FeatureTutorialSceneBase::SetUp();
    engine->RunFor(1);
  }
  // Gives the name of the node the raycast picks at a screen point, or "none" when nothing is hit,
  // so a failed comparison prints what was there.
  std::string HitAt(eng::Vec2 at) {
    eng::Node* n = eng::ui::EventSystem::Raycast(at);
    return n ? n->name : "none";
  }
  eng::Node& Tile(const eng::Ref<BuildingBottomTileGridScript>& t) { return t->node(); }
};

// Follows the page index 0, 2, 3, 4, 5, 7. Indices 1 and 6 are passed during the waits after the
// farm button and the farm house are tapped, so the test never sees them as resting pages.
TEST_F(FeatureTutorialSceneTest, TheFirstFarmTutorialLeadsFromTheMenuToTheFarmHouseUpgrade) {
  // One score record with a single play is in place before the main menu opens, because opening it
  // is what brings up the tutorial here.
  hub().GetPlayerData().user_game_type_scores_info_result.emplace().user_game_scores_info.emplace_back().times_played = 1;
  farm().OpenMainMenuPanel(true);
  engine->RunFor(0.5);
  ExpectPage("first_farm_house_upgrade", 0, true);
  eng::Node& farmButton = *tutorial().mainMenuPanel_farmViewButton;
  eng::Node& mask = *tutorial().tutorialCircleMaskTransform;
  ASSERT_TRUE(mask.activeInHierarchy());
  // The hole must sit on the button to within half a unit on both axes, since the later tap goes
  // to the button's centre and has to pass through it.
  EXPECT_NEAR(eng::ui::ScreenCentre(mask).x, eng::ui::ScreenCentre(farmButton).x, 0.5);
  EXPECT_NEAR(eng::ui::ScreenCentre(mask).y, eng::ui::ScreenCentre(farmButton).y, 0.5);
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "feature_tutorial_highlight.png");

  // The farm button's own end, outside the hole, takes nothing.
  const eng::Vec2 buttonEnd = eng::ui::ScreenCentre(farmButton) - eng::Vec2{280, 0};
  EXPECT_EQ(HitAt(buttonEnd), "SquareClickBlockerHolder");
  // Checks the effect as well as the raycast: after the tap the farm is still closed and the page
  // is still 0, so the blocker neither passes the tap on nor counts it as progress.
  TapAt(buttonEnd);
  EXPECT_FALSE(farm().currentlyFarmViewOpened);
  ExpectPage("first_farm_house_upgrade", 0, true);

  // Through the hole the farm opens, and the farm's pages follow.
  Tap(farmButton);
  // Adds to the 0.3 s already run inside Tap, giving the farm view time to open and the tutorial
  // time to move on to page 2.
  engine->RunFor(1.5);
  ASSERT_TRUE(farm().currentlyFarmViewOpened);
  ExpectPage("first_farm_house_upgrade", 2, true);
  const eng::Vec2 onMap = eng::ui::ScreenCentre(Tile(farm().barnBottomTileScript));
  EXPECT_EQ(HitAt(onMap), "FullClickBlocker") << "the view locks the map while it shows";
  PressNext();
  EXPECT_TRUE(tutorial().currentlyInMenuTutorial);
  ExpectPage("first_farm_house_upgrade", 3, true);
  PressNext();
  ExpectPage("first_farm_house_upgrade", 4, true);
  PressNext();
  engine->RunFor(1.5);  // the map settles on the farm
  ExpectPage("first_farm_house_upgrade", 5, true);
  eng::Node& house = Tile(farm().farmHouseBottomTileScript);
  EXPECT_NEAR(eng::ui::ScreenCentre(mask).x, eng::ui::ScreenCentre(house).x, 0.5) << "the mask is on the farm house";
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "feature_tutorial_farm_house.png");
  Tap(house);
  engine->RunFor(0.5);
  // Type 1 is the first kind SetUp builds, and this shows that the tap reached the house through
  // the hole and opened its box.
  EXPECT_EQ(farm().lastOpenedBuildingInfoBox_buildingType, 1);
  ExpectPage("first_farm_house_upgrade", 7, true);
  // The tutorial stops counting as running while its last page is still on screen, so the view's
  // visibility and currentlyInMenuTutorial must be checked separately.
  EXPECT_FALSE(tutorial().currentlyInMenuTutorial);
  EXPECT_TRUE(states().first_farm_house_upgrade) << "finished as soon as the upgrade page shows";
  CloseDialogs();  // the player closes the box
  PressNext();
  EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf()) << "after the end the view only closes";
}

// Covers the hand-over between two tutorials: the first ends on its page 1 with clicks already
// free, and the second starts by itself after a pause, with no further input.
TEST_F(FeatureTutorialSceneTest, TheExtraSlotEndsTwoSecondsAheadAndTheBarnTutorialFollowsTenSecondsLater) {
  // With the farm house tutorial marked finished beforehand, opening the farm leads to the extra
  // slot one instead.
  states().first_farm_house_upgrade = true;
  OpenFarm();
  ExpectPage("show_extra_building_slot", 0, true);
  PressNext();
  ExpectPage("show_extra_building_slot", 1, true);
  EXPECT_FALSE(tutorial().tutorialBackgroundFullClickBlocker->activeSelf()) << "free clicks";
  EXPECT_FALSE(tutorial().currentlyInMenuTutorial);
  EXPECT_TRUE(states().show_extra_building_slot);
  PressNext();
  EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf());
  const float ended = tutorial().lastTimeMenuTutorialEnded;
  ASSERT_TRUE(engine->RunUntil([&] { return tutorial().currentlyInMenuTutorial; }, 15));
  // The stored end time is taken to lie 2 s in the future, so 2 is subtracted to get the real end.
  // If it reads 12, the tutorial ended at 10 and the next may start no earlier than 20; the 0.05
  // absorbs frame and rounding error.
  EXPECT_GE(static_cast<float>(eng::Time::time()) - (ended - 2), 10 - 0.05);
  ExpectPage("show_barn_and_sheeps_panel", 0, true);

  PressNext();
  ExpectPage("show_barn_and_sheeps_panel", 1, true);
  // The tap on the barn moves the index from 1 to 3, and showing the sheep panel below moves it
  // from 3 to 5; only the last two pages are left by the view's own button.
  Tap(Tile(farm().barnBottomTileScript));
  engine->RunFor(0.5);
  ExpectPage("show_barn_and_sheeps_panel", 3, true);
  CloseDialogs();
  // Activating the panel directly is enough, because the tutorial advances on the panel being
  // shown and not on a particular button press.
  hub().barnSheepsPanelTransform->SetActive(true);  // the box's sheep-panel button
  engine->RunFor(0.5);
  ExpectPage("show_barn_and_sheeps_panel", 5, true);
  PressNext();
  ExpectPage("show_barn_and_sheeps_panel", 6, true);
  PressNext();
  EXPECT_FALSE(tutorial().currentlyInMenuTutorial);
  EXPECT_TRUE(states().show_barn_and_sheeps_panel);
  EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf());
}

TEST_F(FeatureTutorialSceneTest, EachSkinTutorialLeadsToItsBuildingsBoxAndTheSkinChooser) {
  PlayerData& data = hub().GetPlayerData();
  // SetUp has already drawn the farm without this sixth building, so DrawFarmBuildings has to run
  // again once the record is added.
  auto& extra = data.saved_user_buildings_info->user_buildings_info.emplace_back();
  extra.building_type = 6;
  extra.level = 1;
  extra.building_skin_id = 1;
  data.user_building_skins_inventory_result.emplace();
  for (int kind : {1, 6}) data.user_building_skins_inventory_result->user_building_skins_inventory_info.emplace_back(kind, 3, "", "", "");
  data.user_decoration_skins_inventory_result.emplace().user_decoration_skins_inventory_info.emplace_back().decoration_type = 1;
  farm().DrawFarmBuildings();
  // The three earlier farm tutorials are marked finished so that the skin tutorials are the next
  // ones to come up.
  states().first_farm_house_upgrade = states().show_extra_building_slot = states().show_barn_and_sheeps_panel = true;

  const struct {
    const char* name;
    // A pointer to member lets one loop check a different finished flag for each tutorial.
    bool UserTutorialFinishedStatesResult::*state;
    int box;
  } cases[] = {
      {"change_farm_house_building_skin", &UserTutorialFinishedStatesResult::change_farm_house_building_skin, 1},
      {"change_extra_building_slot_skin", &UserTutorialFinishedStatesResult::change_extra_building_slot_skin, 6},
      {"change_fence_skin", &UserTutorialFinishedStatesResult::change_fence_skin, 11},
  };
  OpenFarm();
  for (const auto& c : cases) {
    // The 15 s limit leaves room for the pause that separates one tutorial from the next.
    ASSERT_TRUE(engine->RunUntil([&] { return tutorial().currentlyInMenuTutorial; }, 15)) << c.name;
    const int first = std::string(c.name) == "change_fence_skin" ? 2 : 0;  // the farm view is already open
    ExpectPage(c.name, first, true);
    farm().OpenBuildingInfoBox(c.box, 0);  // what a tap on the place does
    engine->RunFor(0.5);
    // Opening the box moves the index on by two: from 0 to 2 for the first two cases, and from 2
    // to 4 for the fence.
    EXPECT_EQ(tutorial().menuTutorialPageIndex, first + 2) << c.name;
    EXPECT_FALSE(ViewShown()) << c.name << ": the skin button's page is silent";
    EXPECT_TRUE(states().*(c.state)) << c.name;
    hub().ItemInventoryPanelTransform->SetActive(true);  // the box's skin button
    engine->RunFor(0.5);
    EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf()) << c.name;
    // Hiding the chooser and destroying the box clears this case's panels before the next tutorial
    // is awaited.
    hub().ItemInventoryPanelTransform->SetActive(false);
    CloseDialogs();
  }
}

// From the main menu's barn button to the first sheep's skin chooser; a tap
// beside the button is swallowed while the first page shows.
TEST_F(FeatureTutorialSceneTest, TheSheepSkinTutorialLeadsThroughTheBarnToTheSkinChooser) {
  PlayerData& data = hub().GetPlayerData();
  data.user_sheep_skins_inventory_result.emplace().user_sheep_skins_inventory_info.emplace_back(3, "", "", "");
  // The barn holds four sheep, so the first slot is open.
  auto& stats = data.general_building_level_info.emplace().building_level_info.barn.building_stats.emplace_back();
  // SetUp leaves the barn at level 1, well under this row's upper level of 20.
  stats.to_level = 20;
  stats.base_stats = {{protocol::barn::kStatBarnSheepCapacity, 4}};
  // Both decoration results are present but empty, which is not the same as having no result at
  // all.
  data.user_decoration_skins_inventory_result.emplace();
  data.user_placed_decorations_info_result.emplace();
  states().first_farm_house_upgrade = true;
  // The farm is never opened in this test, so the check that looks for a due tutorial is called by
  // hand.
  tutorial().CheckToShowAnyTutorial(false);  // as after any call to the server
  ASSERT_TRUE(engine->RunUntil([&] { return tutorial().currentlyInMenuTutorial; }, 15)) << tutorial().menuTutorialType;
  ExpectPage("change_sheep_skin", 0, true);
  eng::Node& barnButton = *tutorial().mainMenuPanel_barnSheepsButton;
  const eng::Vec2 beside = eng::ui::ScreenCentre(barnButton) + eng::Vec2{0, 300};
  TapAt(beside);
  EXPECT_FALSE(hub().barnSheepsPanelTransform->activeSelf());
  PressNext();
  Tap(barnButton);
  ASSERT_TRUE(hub().barnSheepsPanelTransform->activeInHierarchy());
  engine->RunFor(0.5);
  ExpectPage("change_sheep_skin", 2, true);
  PressNext();
  // Page 3 keeps the view hidden while the tutorial waits for the player to tap a sheep.
  ExpectPage("change_sheep_skin", 3, false);
  // front() needs a non-empty list, so this must come after the barn panel has been opened and
  // given time to run.
  Tap(*hub().sheepsInventoryManagerScript->createdBarnPanelSheepButtons.front());
  ASSERT_TRUE(hub().ItemInventoryPanelTransform->activeInHierarchy()) << "the first sheep's skin chooser";
  engine->RunFor(0.5);
  EXPECT_TRUE(states().change_sheep_skin);
  EXPECT_FALSE(tutorial().currentlyInMenuTutorial);
  EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf());
}

// Unlike the farm house tutorial, this one records itself as finished on page 0 while it is still
// running, so the finished flag does not tell whether it is over.
TEST_F(FeatureTutorialSceneTest, TheTrashTutorialIsFinishedFromItsFirstPageAndClosesAfterTheLastProp) {
  UserTutorialFinishedStatesResult& st = states();
  st.first_farm_house_upgrade = st.show_extra_building_slot = st.show_barn_and_sheeps_panel = true;
  eng::Node& prop = eng::NewUiObject("TrashProp", farm().farmHouseBottomTileScript->node().parent());
  // A bare node stands in for a piece of trash, and it must be listed before the farm opens for
  // the tutorial to have something to point at.
  farm().createdTrashPropsList = {&prop};
  OpenFarm();
  ExpectPage("show_collect_trash", 0, true);
  EXPECT_TRUE(st.show_collect_trash) << "a restart does not repeat it";
  EXPECT_TRUE(tutorial().currentlyInMenuTutorial);

  // Emptying the list is the signal the tutorial reacts to; the node itself stays in the scene.
  farm().createdTrashPropsList.clear();  // the player collected it
  engine->RunFor(0.5);
  EXPECT_EQ(tutorial().menuTutorialPageIndex, 2);
  EXPECT_FALSE(ViewShown()) << "the last page waits 5 s first";
  // With the 0.5 s above, 5.5 s have passed since the list was emptied, just beyond the 5 s wait.
  engine->RunFor(5);
  ExpectPage("show_collect_trash", 2, true);
  EXPECT_FALSE(tutorial().currentlyInMenuTutorial);
  PressNext();
  EXPECT_FALSE(tutorial().tutorialViewPanelTransform->activeSelf());
}

}  // namespace

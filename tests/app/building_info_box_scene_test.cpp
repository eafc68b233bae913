// The building info box and the skin chooser in the app's own scene: the box
// shows the farm house's rows as real dialog rows, and its skins button opens
// the chooser panel with the default skin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/signed_in_main_scene.h"
#include "core/main_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/ui/controls.h"
#include "farm/farm_manager_script.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;

namespace {

class BuildingInfoBoxSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  FarmManagerScript& farm() { return *hub().farmManagerScript; }
  // Gives the dialog opened last, or null when none is open. The list owns the node, so the
  // pointer is good for as long as the dialog is.
  eng::Node* TopDialog() {
    auto& open = hub().tolvernWarningManager->allCreatedCurrentWarnings;
    return open.empty() ? nullptr : open.back().get();
  }
};

TEST_F(BuildingInfoBoxSceneTest, TheFarmHouseBoxShowsItsRowsAndItsSkinsButtonOpensTheChooser) {
  // There is no sign-in here: the box is drawn from the player data written below, which must be
  // complete before it opens.
  PlayerData& data = hub().GetPlayerData();
  data.general_building_level_info.emplace();
  auto& house = data.general_building_level_info->building_level_info.farm_house;
  auto& range = house.construction_levels_info.emplace_back();
  // Both ranges reach to level 5 and so cover the level 2 house placed below.
  range.to_level = 5;
  range.base_construction_time_seconds = 3600;
  range.base_upgrade_currency = {{"cash", 200}, {"wooden_plank", 3}};
  auto& stats = house.building_stats.emplace_back();
  stats.to_level = 5;
  stats.base_stats = {{"FarmStatA", 4}, {"FarmStatB", 2}, {"ExtraBuildingSlots", 1}};
  // Only FarmStatA grows with the level. The other two stats keep their base value.
  stats.increment_stats = {{"FarmStatA", 1.5}};
  data.saved_user_buildings_info.emplace().user_buildings_info = {{1, 0, 2, 2}};

  farm().OpenBuildingInfoBox(1, 0);
  engine->RunFor(0.5);
  eng::Node* box = TopDialog();
  ASSERT_NE(box, nullptr);
  const std::string texts = testing_support::TextsUnder(box);
  // "7 (+1.5)" is the worked stat: base 4 plus two steps of 1.5 at level 2 gives 7, and the
  // bracket shows what one more level adds.
  for (const char* shown : {"Farm house", "Level", "Farm comfort", "7 (+1.5)", "Construction time", "Building skins"})
    EXPECT_NE(texts.find(shown), std::string::npos) << shown << " in\n" << texts;
  EXPECT_NE(farm().lastOpenedBuildingUpgradeBoxTextObjects.size(), 0u);
  const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS");
  // Captured even when no picture is kept, so each run also proves that the open box can be
  // rendered.
  auto picture = eng::CaptureScreen();
  ASSERT_TRUE(picture);
  if (keep) picture->WritePng(std::filesystem::path(keep) / "building_info_box.png");

  eng::ui::Button* skins = testing_support::ButtonWithText(box, "Building skins");
  ASSERT_NE(skins, nullptr);
  // Calls the button's handler directly, so the result does not depend on where the row lies on
  // the screen.
  skins->onClick();
  engine->RunFor(0.5);
  // Checks the reference before the next line follows it.
  ASSERT_TRUE(farm().buildingSkinChooserPanel);
  EXPECT_TRUE(farm().buildingSkinChooserPanel->activeInHierarchy());
  EXPECT_NE(testing_support::TextsUnder(farm().buildingSkinChooserPanel.get()).find("Classic farm house"),
            std::string::npos);
  if (keep) eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "building_skin_chooser.png");
}

}  // namespace

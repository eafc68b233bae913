// The sheep barn in the app's own scene: the main menu's sheep button and the
// barn's info box on the farm both open the barn panel by taps, an open
// slot's tap opens the skin chooser, and a choice is sent to the server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/signed_in_main_scene.h"
#include "barn_audio/sheeps_inventory_manager_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/ui/controls.h"
#include "farm/farm_manager_script.h"
#include "protocol/barn.h"
#include "support/account_test_support.h"
#include "ui/easy_find_in_parent.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
namespace wire = protocol::barn;

namespace {

constexpr const char* kSheepButton = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/MainPanel/BarnSheepsButton";

class BarnSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  // Signs in first and then fills the player data by hand, so the values below are not overwritten
  // by the sign-in. Each test starts with the same barn: four open slots and two owned skins.
  void SetUp() override {
    SignedInMainSceneTest::SetUp();
    SignInAgainstScriptedServer();
    // The counter of 3 is one above the 2 set below, which lets a test tell that the reply was
    // applied. The 0.2 s delay makes the answer come some frames after the tap.
    net->On("POST", std::string("*") + wire::kChangeSheepSkinPath)
        .Reply(200, R"({"sheeps_state_save_counter":3,"user_barn_sheeps_info":[]})")
        .After(0.2);
    // Other requests get no answer, so no late reply or error can disturb the data set up here.
    // The skin change still gets its reply from the rule above.
    net->On("*", "*").Hang();
    PlayerData& data = hub().GetPlayerData();
    auto& stats = data.general_building_level_info.emplace().building_level_info.barn.building_stats.emplace_back();
    // One range reaching to level 20 covers the level of the barn placed below, so its capacity is
    // 4.
    stats.to_level = 20;
    stats.base_stats = {{wire::kStatBarnSheepCapacity, 4}};
    data.saved_user_buildings_info.emplace().user_buildings_info = {{wire::kBarnBuildingType, 0, 1, 2}};
    // Pairs of slot index and skin id. Slot 2 is open but left out, and slot 3 wears skin 5, which
    // is not in the inventory below, so both cases are drawn too.
    data.user_barn_sheeps_info_result.emplace().user_barn_sheeps_info = {{0, 2}, {1, 3}, {3, 5}};
    data.user_barn_sheeps_info_result->sheeps_state_save_counter = 2;
    // Starts equal to the counter beside the sheep list, so the client's copy counts as up to
    // date.
    data.appUser->pellowvarne_user.sheeps_state_save_counter = 2;
    data.user_sheep_skins_inventory_result.emplace().user_sheep_skins_inventory_info = {
        {2, "2026-02-01T00:00:00Z", "Grey sheep", "skin_grey"}, {3, "2026-03-01T00:00:00Z", "Black sheep", "skin_black"}};
    data.user_decoration_skins_inventory_result.emplace();
    data.user_placed_decorations_info_result.emplace();
    engine->RunFor(6);  // clear of the start's fetch throttle
  }
  SheepsInventoryManagerScript& barn() { return *hub().sheepsInventoryManagerScript; }
  bool PanelOpen() { return hub().barnSheepsPanelTransform->activeInHierarchy(); }
};

TEST_F(BarnSceneTest, TheMainMenuSheepButtonOpensTheBarnAndAChosenSkinIsSent) {
  // The data was filled in after the scene was built, so the button has to be redrawn to show it.
  barn().ReDrawMainMenuSheepButton();
  engine->RunFor(1);
  size_t figures = 0;
  // Hidden boxes may stay in the grid, so the active ones are counted rather than the children.
  for (eng::Node* box : barn().mainMenuSheepButtonSheepGrid->Children()) figures += box->activeSelf() ? 1 : 0;
  EXPECT_EQ(figures, 4u) << "one figure per open slot";
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "main_menu_sheep_button.png");

  ASSERT_TRUE(eng::InputScript().TapNode(kSheepButton));
  engine->RunFor(1);
  ASSERT_TRUE(PanelOpen());
  // The panel has a button for each of 15 slots, although 4 are open. The others account for the
  // "Locked" and "Premium" texts looked for below.
  ASSERT_EQ(barn().createdBarnPanelSheepButtons.size(), 15u);
  const std::string texts = testing_support::TextsUnder(hub().barnSheepsPanelTransform.get());
  for (const char* shown : {"Grey sheep", "Black sheep", "Classic sheep", "Locked", "Premium"})
    EXPECT_NE(texts.find(shown), std::string::npos) << shown;
  for (int i = 0; i < 4; ++i) {
    // Slot 2 has no saved entry and must still hold a sheep, as must slot 3 with its unowned skin.
    const auto* parts = barn().createdBarnPanelSheepButtons[static_cast<size_t>(i)]->Get<EasyFindInParent>();
    EXPECT_TRUE(!parts->emptyReservedAccess.empty() && parts->emptyReservedAccess[0]) << "slot " << i << "'s sheep";
  }
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "barn_panel.png");

  eng::InputScript().TapNode(*barn().createdBarnPanelSheepButtons[3]);
  engine->RunFor(1);
  FarmManagerScript& farm = *hub().farmManagerScript;
  ASSERT_TRUE(farm.buildingSkinChooserPanel->activeInHierarchy());
  eng::ui::Button* black = testing_support::ButtonWithText(farm.buildingSkinChooserPanel.get(), "Black sheep");
  ASSERT_NE(black, nullptr);
  eng::InputScript().TapNode(black->node());
  engine->RunFor(1);
  EXPECT_FALSE(farm.buildingSkinChooserPanel->activeInHierarchy());
  bool sent = false;
  // Form values are text, hence "3" and not 3. Each skin request overwrites the result, so the
  // last one sent decides.
  for (const auto& s : net->sent())
    if (s.url.ends_with(wire::kChangeSheepSkinPath))
      sent = testing_support::FieldOf(s.form, wire::kFieldSheepIndex) == "3" &&
             testing_support::FieldOf(s.form, wire::kFieldSheepSkinId) == "3";
  EXPECT_TRUE(sent);
  EXPECT_EQ(hub().GetPlayerData().appUser->pellowvarne_user.sheeps_state_save_counter, 3);
  // The reply's sheep list is empty, yet the slot must go on showing the chosen skin.
  EXPECT_NE(testing_support::TextsUnder(barn().createdBarnPanelSheepButtons[3].get()).find("Black sheep"),
            std::string::npos);

  ASSERT_TRUE(eng::InputScript().TapNode("MainUICanvas/ParentSafeArea/CanvasInnerHolder/BarnSheepsPanel/Close"));
  engine->RunFor(0.5);
  EXPECT_FALSE(PanelOpen());
}

TEST_F(BarnSceneTest, TheBarnsInfoBoxOnTheFarmOpensTheBarnPanel) {
  hub().farmManagerScript->OpenBuildingInfoBox(wire::kBarnBuildingType, 0);
  engine->RunFor(0.5);
  auto& open = hub().tolvernWarningManager->allCreatedCurrentWarnings;
  ASSERT_FALSE(open.empty());
  // The newest dialog is at the back of the list, so that is the info box just opened.
  eng::ui::Button* sheep = testing_support::ButtonWithText(open.back().get(), "Sheep in the barn");
  ASSERT_NE(sheep, nullptr);
  eng::InputScript().TapNode(sheep->node());
  engine->RunFor(1);
  EXPECT_TRUE(PanelOpen());
  EXPECT_TRUE(barn().openedFromMap);
  // The mark for an opening from the farm must not outlast the visit, so the call with false has
  // to clear it.
  barn().OpenBarnSheepPanel(false);
  EXPECT_FALSE(barn().openedFromMap);
}

}  // namespace

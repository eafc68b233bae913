// The market's dialogs in the app's own scene: a currency grant flies to the
// top bar's counter and shows the received-items box with its sound; a
// building upgrade the player cannot pay opens the missing-currency prompt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/signed_in_main_scene.h"
#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/ui/controls.h"
#include "farm/farm_manager_script.h"
#include "market/icon_purchase_spread_effect.h"
#include "market/market_manager_script.h"
#include "support/account_test_support.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;

namespace {

// Follows currency through the market's dialogs by the nodes it creates: icons under a top bar
// counter, and boxes in the warning manager's list of open dialogs. The tests write prices and
// balances straight into the player data, open a dialog and search its texts for the expected
// amounts. Time is run forward after each action, because boxes and icons are animated. Buttons
// inside dialogs are pressed by calling their click handler, not with the pointer.
class MarketDialogsSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  CurrencyFunctionsScript& currency() { return *hub().userBaseScript->currencyFunctionsScript; }
  eng::Node* TopDialog() {
    auto& open = hub().tolvernWarningManager->allCreatedCurrentWarnings;
    // The newest dialog is last in the list. The pointer does not own the node, so it must not be
    // used once the dialog has closed.
    return open.empty() ? nullptr : open.back().get();
  }
  eng::Node& Counter(const char* name) { return *hub().TopPanelTransform->Find(std::string("Bar/") + name); }
  void Screenshot(const char* file) {
    // The capture is made and checked on every run, and only writing the file depends on the
    // environment variable.
    auto picture = eng::CaptureScreen();
    ASSERT_TRUE(picture);
    if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
      picture->WritePng(std::filesystem::path(keep) / file);
  }
  // The rows of the farm house's upgrade to level 3: 200 cash and 3 planks.
  void FarmHouseUpgradePrice() {
    PlayerData& data = hub().GetPlayerData();
    data.general_building_level_info.emplace();
    auto& range = data.general_building_level_info->building_level_info.farm_house.construction_levels_info.emplace_back();
    // The range reaches up to level 5, so this one entry also prices the upgrade to level 3.
    range.to_level = 5;
    range.base_construction_time_seconds = 3600;
    range.base_upgrade_currency = {{"cash", 200}, {"wooden_plank", 3}};
    data.saved_user_buildings_info.emplace().user_buildings_info = {{1, 0, 2, 2}};
  }
};

TEST_F(MarketDialogsSceneTest, AGrantFliesToTheCounterAndShowsTheReceivedItemsBoxWithItsSound) {
  hub().ShowMainPanelsOrSignIn(MainScript::kSignedInReason);  // the top bar with the counters
  engine->Step();
  // The flying icons come from this component, so without it the child count below would say
  // nothing about the grant.
  ASSERT_NE(Counter("GemCounter").Get<IconPurchaseSpreadEffect>(), nullptr);
  currency().AddCurrencyAmount(CurrencyFunctionsScript::kGem, eng::Decimal(25), true);
  EXPECT_EQ(Counter("GemCounter").childCount(), 1u + 1u + 11u) << "template, count and 11 icons";

  MarketManagerScript& market = *hub().marketManagerScript;
  AudioCommonSoundEffectsScript& sounds = *hub().audioCommonSoundEffectsScript;
  // Taken after the currency grant, so the difference counts only what the box plays.
  const uint64_t played = sounds.playCount();
  // The two amounts cover both ways of writing a number: 25 is shown in full, while 1500 is
  // shortened to 1.5K.
  market.ShowReceivedItemsBox({market.MakeItemViewFromCurrency({"gem", "", "25"}, false),
                               market.MakeItemViewFromCurrency({"cash", "", "1500"}, false)},
                              {}, MarketManagerScript::kHeaderKindPurchase, MarketManagerScript::kReceivedItemsSound);
  EXPECT_EQ(sounds.playCount(), played + 1);
  EXPECT_EQ(sounds.lastPlay().clip, "received_items.wav") << "the scene lists the sound";
  engine->RunFor(0.8);
  eng::Node* box = TopDialog();
  ASSERT_NE(box, nullptr);
  const std::string texts = testing_support::TextsUnder(box);
  // Looks for each text as a part of the whole, so other labels in the box do not disturb the
  // check.
  for (const char* shown : {MarketManagerScript::kPurchaseHeaderText, "25 <sprite name=\"gem\">",
                            "1.5K <sprite name=\"cash\">"})
    EXPECT_NE(texts.find(shown), std::string::npos) << shown << " in\n" << texts;
  Screenshot("received_items_box.png");

  eng::ui::Button* close = testing_support::ButtonWithText(box, "Close");
  ASSERT_NE(close, nullptr);
  close->onClick();
  // Long enough for the box to close and for the icons to land. Of the counter's 13 children the
  // 11 icons go, which leaves the template and the count.
  engine->RunFor(2.5);
  EXPECT_EQ(TopDialog(), nullptr);
  EXPECT_EQ(Counter("GemCounter").childCount(), 2u) << "every icon is gone after its flight";
}

TEST_F(MarketDialogsSceneTest, AnUpgradeThePlayerCannotPayOpensThePromptWithTheShortfallsPriced) {
  // The price has to be in the player data before the info box opens, because the box is what
  // shows it.
  FarmHouseUpgradePrice();
  PlayerData& data = hub().GetPlayerData();
  // Against a price of 200 cash and 3 planks the player lacks 200 - 124 = 76 cash and 3 - 1 = 2
  // planks.
  data.userCurrency = {{"cash", eng::Decimal(124)}, {"gem", eng::Decimal(40)}, {"simple_screw", eng::Decimal(0)},
                       {"light_bulb", eng::Decimal(0)}, {"wooden_plank", eng::Decimal(1)}};
  hub().farmManagerScript->OpenBuildingInfoBox(1, 0);
  engine->RunFor(0.5);
  eng::Node* box = TopDialog();
  ASSERT_NE(box, nullptr);
  eng::ui::Button* upgrade = nullptr;
  // The button is found by how its text starts, as more may follow the word. If several matched,
  // the last would be used.
  for (eng::ui::Button* b : box->GetAllInChildren<eng::ui::Button>())
    if (testing_support::TextsUnder(&b->node()).starts_with("Upgrade")) upgrade = b;
  ASSERT_NE(upgrade, nullptr) << testing_support::TextsUnder(box);
  upgrade->onClick();
  engine->RunFor(0.5);

  eng::Node* prompt = TopDialog();
  // The prompt must be a new dialog on top. If the click did nothing, the top would still be the
  // building's box.
  ASSERT_NE(prompt, box);
  const std::string texts = testing_support::TextsUnder(prompt);
  // 76 cash short costs 2 gems, 2 planks 6.
  for (const char* shown : {"76 <sprite name=\"cash\">, 2 <sprite name=\"wooden_plank\">", "8 <sprite name=\"gem\">",
                            "Close"})
    EXPECT_NE(texts.find(shown), std::string::npos) << shown << " in\n" << texts;
  Screenshot("missing_currency_prompt.png");
}

}  // namespace

// The buy-skin prompt of a sheep-skin offer in the app's own scene: the model
// walks in the prompt, and the bought sheep walks and jumps in the box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/signed_in_main_scene.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/gfx/screen_capture.h"
#include "gameplay/game_sheep_object_script.h"
#include "market/market_manager_script.h"
#include "protocol/market_offers.h"
#include "support/account_test_support.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
namespace wire = protocol::market_offers;

namespace {

class BuySkinPromptSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  // Dialogs are appended as they open, so the back is the newest. Null means that none is open.
  eng::Node* TopDialog() {
    auto& open = hub().tolvernWarningManager->allCreatedCurrentWarnings;
    return open.empty() ? nullptr : open.back().get();
  }
  void Screenshot(const char* file) {
    // The capture is taken and checked in each run. The environment variable decides just whether
    // it is saved.
    auto picture = eng::CaptureScreen();
    ASSERT_TRUE(picture);
    if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
      picture->WritePng(std::filesystem::path(keep) / file);
  }
  // Builds an offer whose numbers agree: 20 percent off 150 gems is 30, which leaves the
  // discounted price of 120. Prices are text, as the offer type holds them.
  static UserMarketOfferItemsResult_UserMarketOfferItem SheepOffer() {
    UserMarketOfferItemsResult_UserMarketOfferItem offer;
    offer.item_primary_type = wire::kKindSheepSkin;
    offer.item_secondary_type = 0;
    // Both id fields get the same skin, so it does not matter which of them the prompt reads.
    offer.sheep_skin_id = offer.skin_id = 4;
    offer.header_text = "Sunny sheep";
    offer.header_text_localization_key = "sheep_skin_sunny";
    offer.price_currency_name = "gem";
    offer.price_currency_count = "150";
    offer.discount_percentage = "20";
    offer.discounted_price_currency_count = "120";
    return offer;
  }
};

TEST_F(BuySkinPromptSceneTest, TheSheepOfferPromptShowsAWalkingModelAndBuyingItShowsItJumping) {
  SignInAgainstScriptedServer();
  PlayerData& data = hub().GetPlayerData();
  // 200 gems cover the price of 120 and leave the 80 that the purchase reply reports.
  data.userCurrency["gem"] = eng::Decimal(200);
  // The inventory exists but is empty, so the single entry at the end must come from this
  // purchase.
  data.user_sheep_skins_inventory_result.emplace();
  MarketManagerScript& market = *hub().marketManagerScript;
  // The offers grid opens the prompt with a tap; here the test opens it.
  market.StartRoutine(market.OpenBuySkinPrompt(SheepOffer()), "OpenBuySkinPrompt");
  engine->RunFor(1);
  eng::Node* prompt = TopDialog();
  ASSERT_NE(prompt, nullptr);
  const std::string texts = testing_support::TextsUnder(prompt);
  // The button must carry the discounted 120 and not the full 150. The sprite tag is part of the
  // label's raw text.
  for (const char* shown : {"Sunny sheep", "Sheep skin", "Not now", "120 <sprite name=\"gem\">"})
    EXPECT_NE(texts.find(shown), std::string::npos) << shown << " in\n" << texts;
  auto* sheep = prompt->GetInChildren<GameSheepObjectScript>();
  ASSERT_NE(sheep, nullptr);
  EXPECT_TRUE(sheep->isWalking());
  Screenshot("buy_skin_prompt.png");

  // The reply gives both the new balance and the change, and has to be in place before the buy
  // button is pressed.
  net->On("POST", std::string("*") + wire::kPurchasePath)
      .Reply(200, R"({"updated_currency_info":[{"name":"gem","count":"80","change":"-120"}],)"
                  R"("sheeps_inventory_save_counter":2})");
  eng::ui::Button* buy = testing_support::ButtonWithText(prompt, "120 <sprite name=\"gem\">");
  ASSERT_NE(buy, nullptr);
  buy->onClick();
  // Long enough for the reply and the new box, and short enough to catch the sheep in its jump.
  engine->RunFor(0.8);
  eng::Node* box = TopDialog();
  ASSERT_NE(box, nullptr);
  // Without this check a prompt that stayed open would pass the next test, since it shows the same
  // sheep name.
  ASSERT_NE(box, prompt);
  EXPECT_NE(testing_support::TextsUnder(box).find("Sunny sheep"), std::string::npos);
  auto* bought = box->GetInChildren<GameSheepObjectScript>();
  ASSERT_NE(bought, nullptr);
  EXPECT_TRUE(bought->isWalking());
  EXPECT_TRUE(bought->isJumping());
  Screenshot("buy_skin_received_sheep.png");
  // The jump has to end by itself while the box stays open, so the same sheep is asked again.
  engine->RunFor(1.5);
  EXPECT_FALSE(bought->isJumping());
  EXPECT_EQ(data.user_sheep_skins_inventory_result->user_sheep_skins_inventory_info.size(), 1u);
  EXPECT_EQ(data.userCurrency["gem"], eng::Decimal(80));
}

}  // namespace

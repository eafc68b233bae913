// The ads in the app's scene: the consent step's question after the sign-in,
// then the market icon, the ads area's free gift for gems and the
// received-items box it opens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/signed_in_main_scene.h"
#include "core/currency_functions_script.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "market/admob_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/ads.h"
#include "ui/tolvern_warning_manager.h"

namespace {

namespace wire = protocol::ads;
constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";
// Continues kHolder and ends in a slash, so a button's name can be appended directly. Tap and Find
// add kHolder themselves.
constexpr const char* kGemRow = "MarketPanel/Window/View/Content/AdsAndGifts/RewardedAds/gemAdRow/";

class AdsSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  void Tap(const std::string& path) {
    // A failed assertion here leaves Tap but not the calling test, which runs on to its own
    // checks.
    ASSERT_TRUE(eng::InputScript().TapNode(kHolder + path)) << path;
    engine->Step(3);
  }
  eng::Node* Find(const std::string& path) { return engine->world().FindPath(kHolder + path); }
  void Shot(const char* name) {
    // Without the variable nothing is captured or written, so ordinary runs leave no pictures
    // behind.
    if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
      eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / name);
  }
  sheep::AdmobManagerScript& ads() { return *hub().admobManagerScript; }
};

TEST_F(AdsSceneTest, TheConsentStepThenTheMarketsFreeGiftOpensTheReceivedItemsBox) {
  hub().GetPlayerData().under_age_18_state_from_consent_screen = 0;  // never asked
  SignInAgainstScriptedServer();
  // The market button tapped later is reached through TopPanel, so that panel has to be showing
  // first.
  hub().TopPanelTransform->SetActive(true);
  // Scripted before Start so that the rules are ready when the ads ask. No claim so far together
  // with first_one_free is what should put the gift, not the ad, in the gem row.
  net->On("POST", std::string("*") + wire::kRulesPath)
      .Reply(200, R"({"currecy_ad_rewards_info":[{"currency_name":"gem","type_id":1,"frequency_minutes":240,)"
                  R"("collectable_times":3,"collectable_amounts":[5,10],"first_one_free":true}],)"
                  R"("user_claims_info":[{"currency_name":"gem","claimed_in_time_anchor_period":0,)"
                  R"("last_time_anchor_time":"","next_time_anchor_time":"","user_id":"u1"}],"user_currency_info":{}})");
  // Agrees with the rules above: the claim count goes from 0 to 1, and the next anchor is 240
  // minutes after the last, 10:00 to 14:00.
  net->On("POST", std::string("*") + wire::kClaimPath)
      .Reply(200, R"({"currency_name":"gem","claimed_in_time_anchor_period":1,)"
                  R"("last_time_anchor_time":"2027-01-01T10:00:00Z","next_time_anchor_time":"2027-01-01T14:00:00Z",)"
                  R"("updated_currency_info":[{"name":"gem","count":"5","change":"5"}]})");
  ads().Start();  // as the account layer does after the sign-in
  engine->Step(5);

  // No birthday and never answered: the question waits for the player.
  ASSERT_TRUE(Find("UnderAge18AskPanel")->activeInHierarchy());
  Shot("ads_consent_step.png");
  Tap("UnderAge18AskPanel/NotUnderAge18Button");
  engine->Step(12);
  EXPECT_FALSE(Find("UnderAge18AskPanel")->activeInHierarchy());
  // The answer has its own stored value: 0 stands for never asked, -1 for "not under age 18".
  EXPECT_EQ(hub().GetPlayerData().under_age_18_state_from_consent_screen, -1);
  EXPECT_TRUE(ads().admobInitialized);

  Tap("TopPanel/Bar/MarketButton");
  ASSERT_TRUE(hub().MarketPanelTransform->activeInHierarchy());
  hub().marketManagerScript->MarketPanelSlideDownToAds();
  engine->RunFor(2);
  ASSERT_TRUE(Find(std::string(kGemRow) + "GiftButton")->activeInHierarchy());
  // The two buttons stand for the same reward, so the row must show one and hide the other.
  EXPECT_FALSE(Find(std::string(kGemRow) + "AdButton")->activeInHierarchy());
  Shot("ads_gift_box.png");

  Tap(std::string(kGemRow) + "GiftButton");
  engine->Step(5);
  EXPECT_FALSE(hub().tolvernWarningManager->allCreatedCurrentWarnings.empty()) << "the received-items box";
  // The reply's count of 5 must arrive in the balance as a decimal, though the server sends it as
  // text.
  EXPECT_EQ(hub().userBaseScript->currencyFunctionsScript->GetCurrencyAmount("gem"), eng::Decimal(5));
  Shot("ads_received_items.png");
  // With one claim made the free one is used up, so the row has to swap its buttons without the
  // market being reopened.
  EXPECT_TRUE(Find(std::string(kGemRow) + "AdButton")->activeInHierarchy()) << "the next reward is an ad";
}

}  // namespace

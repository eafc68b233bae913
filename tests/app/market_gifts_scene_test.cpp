// The market's gift area and supporters section in the app's scene, reached
// by taps from the market icon: the supporters grid with its show-my-name
// button and the special-day button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/signed_in_main_scene.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "market/market_manager_script.h"
#include "protocol/gifts.h"
#include "protocol/supporters.h"

namespace {

using sheep::MarketManagerScript;

// Plays two visits to the market against scripted replies: reading the supporters list, then
// claiming the special-day gift. Replies are registered before the action that asks for them, and
// the recorded requests show how often each path was called. The panel is scrolled to a section
// before a button in it is tapped. The dialog opened in the first half has to be out of the way
// before the second.
constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";
constexpr const char* kContent = "MarketPanel/Window/View/Content/";

class MarketGiftsSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  void SetUp() override {
    // The base set-up builds the scene that hub() reads, so it comes before the sign-in and the
    // panel change.
    SignedInMainSceneTest::SetUp();
    SignInAgainstScriptedServer();
    hub().TopPanelTransform->SetActive(true);
  }
  MarketManagerScript& market() { return *hub().marketManagerScript; }
  void Tap(const std::string& path) {
    ASSERT_TRUE(eng::InputScript().TapNode(kHolder + path)) << path;
    engine->Step(3);
  }
  size_t Sent(const char* path) const {
    size_t n = 0;
    // Compares only the end of the URL, so the server's address does not matter. The count covers
    // every recorded request, not just those since the last check.
    for (auto& r : net->sent()) n += r.url.ends_with(path) ? 1 : 0;
    return n;
  }
  // Scrolls the panel so the section is in view.
  void ScrollTo(float y) {
    market().marketPanelScrollRect->SetVerticalNormalizedPosition(y);
    // Gives the scrolled content a few frames to reach its place before a tap aims at it.
    engine->Step(3);
  }
};

TEST_F(MarketGiftsSceneTest, TheSupportersGridAndTheSpecialDayButtonAreReachedFromTheMarketIcon) {
  // Three kinds of supporter: a plain name with a tag, a name containing markup, and an anonymous
  // one without a profile.
  net->On("POST", std::string("*") + protocol::supporters::kListPath)
      .Reply(200, R"({"latest_supporters_list":[
        {"public_profile_url":"u7","show_name":"Woolly","show_user_name_tag":"12","name_as_user_id":"User #u7"},
        {"public_profile_url":"u8","show_name":"<b>Bold</b>","show_user_name_tag":"","name_as_user_id":""},
        {"public_profile_url":"","show_name":"Anonymous supporter","show_user_name_tag":"","name_as_user_id":""}]})");
  // Makes the account brand new by the server's time, which the welcome gift depends on. It must
  // be set before the availability check below.
  hub().GetPlayerData().appUser->pellowvarne_user.time_started = hub().GetServerCorrectedNow().ToIso8601();
  Tap("TopPanel/Bar/MarketButton");
  ASSERT_TRUE(hub().MarketPanelTransform->activeInHierarchy());
  // What the premium recheck runs.
  market().MakeLatestSupportersGrid();
  market().CheckSpecialDayGiftAvailability();
  engine->RunFor(1);
  ASSERT_EQ(Sent(protocol::supporters::kListPath), 1u);

  ScrollTo(0);
  const std::string supporters = std::string(kContent) + "Supporters/";
  eng::Node* first = market().latestSupportersGird->Find("Supporter1");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->activeInHierarchy());
  // The list has three entries, so the fourth box is there but switched off. Boxes without a
  // supporter are hidden, not missing.
  EXPECT_FALSE(market().latestSupportersGird->Find("Supporter4")->activeSelf());
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "market_supporters_grid.png");
  Tap(supporters + "ShowMyNameButton");
  ASSERT_FALSE(hub().tolvernWarningManager->allCreatedCurrentWarnings.empty());
  EXPECT_TRUE(hub().tolvernWarningManager->allCreatedCurrentWarnings.back()->activeInHierarchy());

  // The welcome window of a new account is open: the button shows and claims.
  hub().tolvernWarningManager->allCreatedCurrentWarnings.back()->SetActive(false);
  // The reply marks the special-day gift as claimed, and after it the button has to disappear.
  net->On("POST", std::string("*") + protocol::gifts::kClaimSpecialDayPath)
      .Reply(200, R"({"updated_currency_info":[{"name":"gem","count":"60","change":"50"}],
                     "special_day_gift_reasons":["welcome"],"special_day_gift_claimed":"true",
                     "birthday_gift_claimed":"false"})");
  market().MarketPanelSlideDownToAds();
  engine->Step(5);
  ASSERT_TRUE(market().specialDayGiftButtonParent->activeInHierarchy());
  Tap(std::string(kContent) + "AdsAndGifts/SpecialDayGiftButton");
  engine->RunFor(1);
  // One request for one tap: the claim is not sent a second time during the second that follows.
  EXPECT_EQ(Sent(protocol::gifts::kClaimSpecialDayPath), 1u);
  EXPECT_FALSE(market().specialDayGiftButtonParent->activeSelf());
}

}  // namespace

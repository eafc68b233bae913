// The market panel in the app's scene: the main menu's icon opens and closes
// it, the icon's look follows waiting gifts and ads, and the slide to the ads
// area follows the area while the sections above it grow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/signed_in_main_scene.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/ui/layout.h"
#include "market/admob_manager_script.h"
#include "market/market_manager_script.h"

namespace {

using sheep::MarketManagerScript;

constexpr const char* kHolder = "MainUICanvas/ParentSafeArea/CanvasInnerHolder/";

class MarketPanelSceneTest : public testing_support::SignedInMainSceneTest {
 protected:
  void SetUp() override {
    SignedInMainSceneTest::SetUp();
    hub().TopPanelTransform->SetActive(true);  // the currency bar, shown with the main panels
  }
  MarketManagerScript& market() { return *hub().marketManagerScript; }
  sheep::AdmobManagerScript& ads() {
    if (!hub().admobManagerScript) hub().admobManagerScript = &eng::NewObject("Ads").Add<sheep::AdmobManagerScript>();
    return *hub().admobManagerScript;
  }
  void Tap(const std::string& path) {
    ASSERT_TRUE(eng::InputScript().TapNode(kHolder + path)) << path;
    engine->Step(3);
  }
  bool Open() { return hub().MarketPanelTransform->activeInHierarchy(); }
  // A block of the given height in a section, as a market part would add.
  eng::Node& Block(eng::Node& section, float height) {
    eng::Node& block = eng::NewUiObject("Block", &section);
    block.rect()->SetSizeDelta({900, height});
    return block;
  }
  float ContentY() { return market().marketPanelContentTransform->rect()->anchoredPosition().y; }
  float AdsY() { return market().AreaToSlideDownToAds->rect()->anchoredPosition().y; }
};

TEST_F(MarketPanelSceneTest, TheIconOpensAndClosesThePanelAndItsCloseButtonClosesIt) {
  Tap("TopPanel/Bar/MarketButton");
  ASSERT_TRUE(Open());
  EXPECT_EQ(market().CurrentMarketPanelPage, MarketManagerScript::MarketPanelPage::IndexPage);
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS"))
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "market_panel.png");
  Tap("TopPanel/Bar/MarketButton");
  EXPECT_FALSE(Open()) << "open on the index page: the icon closes it";
  Tap("TopPanel/Bar/MarketButton");
  Tap("MarketPanel/Window/Header/CloseButton");
  EXPECT_FALSE(Open());
}

TEST_F(MarketPanelSceneTest, TheIconShowsAWaitingGiftBeforeWaitingAds) {
  struct Case {
    bool specialDay, premiumGifts;
    int gifts, ads;
    const char* shown;
  };
  const Case cases[] = {
      {false, false, 0, 0, "default"}, {false, false, 0, 2, "ad"}, {false, false, 1, 2, "gift"},
      {true, false, 0, 2, "gift"},     {false, true, 0, 0, "gift"},
  };
  for (const Case& c : cases) {
    market().special_day_gift_available = c.specialDay;
    market().premium_gifts_collectable = c.premiumGifts;
    ads().current_available_gift_count = c.gifts;
    ads().current_available_ad_count = c.ads;
    market().RefreshMarketIconParts();
    const std::string shown = c.shown;
    SCOPED_TRACE(shown);
    EXPECT_EQ(market().marketIconGiftPart->activeSelf(), shown == "gift");
    EXPECT_EQ(market().scrollDownToGetGiftsTextUnderHeader->activeSelf(), shown == "gift");
    EXPECT_EQ(market().marketIconAdPart->activeSelf(), shown == "ad");
    EXPECT_EQ(market().marketIconDefaultButton->activeSelf(), shown == "default");
  }
}

TEST_F(MarketPanelSceneTest, TheSlideToTheAdsFollowsTheAreaAndNeverGoesAboveTheTop) {
  Tap("TopPanel/Bar/MarketButton");
  // Content taller than the view, so the view lets it scroll.
  Block(*market().marketSupportersArea, 3000);
  engine->Step(4);
  auto atAds = [&] { return std::fabs(AdsY()) - 0.5f * market().AreaToSlideDownToAds->rect()->size().y; };
  market().MarketPanelSlideDownToAds();
  // The store products and the premium box arrive while it slides: the content follows.
  Block(*market().marketStoreProductsArea, 600);
  engine->Step();
  Block(*market().marketPremiumArea, 400);
  engine->Step(6);
  EXPECT_GT(atAds(), 1000);
  EXPECT_NEAR(ContentY(), atAds(), 0.5f);
  // Settled, it lets go: a later move is the player's to scroll to.
  const float settled = ContentY();
  Block(*market().marketPremiumArea, 300);
  engine->Step(6);
  EXPECT_FLOAT_EQ(ContentY(), settled);

  // An ads area taller than twice its distance from the top: the content stays at the top.
  for (eng::Node* section : {market().marketStoreProductsArea.get(), market().marketPremiumArea.get()})
    for (eng::Node* child : section->Children())
      if (child->name == "Block") child->SetActive(false);
  Block(*market().AreaToSlideDownToAds, 4000);
  market().MarketPanelPositionToGems();
  engine->Step(6);
  market().MarketPanelSlideDownToAds();
  EXPECT_FLOAT_EQ(ContentY(), 0);
}

}  // namespace

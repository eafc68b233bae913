// The daily offers in the app's own scene against the local server: once the
// guest is signed in, the farm's skin fetch brings the day's offers from the
// server, and the market icon opens the panel with their grid drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/gfx/screen_capture.h"
#include "engine/input/input_script.h"
#include "engine/native/browser.h"
#include "engine/native/natives.h"
#include "engine/native/web_view.h"
#include "engine/net/curl_transport.h"
#include "engine/platform/assets.h"
#include "engine/runtime/clock.h"
#include "engine/scene/world.h"
#include "market/market_manager_script.h"
#include "protocol/market_offers.h"
#include "server/all_routes.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "support/scripted_identity_service.h"
#include "ui/easy_find_in_parent.h"

namespace {

using sheep::MarketManagerScript;

// Runs the client against a real HTTP server in the same process, from guest sign-in to the drawn
// offers. SetUp registers the server's routes, restarts the engine, gives it a transport and
// native services, and only then loads the scene, which uses all of these. As answers arrive over
// a socket, the test waits for conditions with a time limit and not for a fixed number of frames.
// The offers are checked both in the player data and as boxes on screen.
class MarketOffersLocalServerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    sheep::server::RegisterAllRoutes(server.server());
    // Uses the system clock, so the waits below last real seconds while the server answers. The
    // transport and the scene belong to the restarted engine and are therefore set after this.
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    engine->SetTransport(std::make_shared<eng::CurlTransport>());
    eng::Natives::Clear();
    eng::Natives::Set<eng::IdentityService>(std::make_shared<eng::ScriptedIdentityService>());
    // The web view gets a transport of its own that keeps no cookies, apart from the one the
    // engine uses.
    eng::Natives::Set<eng::WebViewKit>(std::make_shared<eng::ScriptedWebViewKit>(
        std::make_shared<eng::CurlTransport>(eng::CurlTransport::Options{.keepCookies = false})));
    eng::Natives::Set<eng::BrowserOpener>(std::make_shared<eng::ScriptedBrowser>());
    // The port is known only at run time, so the address is passed the way a command line would
    // give it, before the scene is loaded.
    sheep::app::RegisterMainScene(
        sheep::app::ParseClientOptions({"--server", "http://127.0.0.1:" + std::to_string(server.port())}));
    // Assets are optional here: without the variable the test still runs, on whatever folder is
    // already set.
    if (const char* source = std::getenv("SHEEP_SOURCE_DIR"); source && *source)
      eng::assets::SetFolder(std::filesystem::path(source) / "assets");
    engine->world().LoadSceneNow(sheep::app::kMainSceneName);
  }
  // The native services are registered globally, so they are cleared to keep the next test from
  // finding these scripted ones.
  void TearDown() override { eng::Natives::Clear(); }

  sheep::MainScript& hub() { return *engine->world().FindRoot("MainScript")->Get<sheep::MainScript>(); }
  MarketManagerScript& market() { return *hub().marketManagerScript; }
  // Drawn boxes that show their offer's price.
  size_t PricedBoxes() {
    size_t n = 0;
    for (const auto& [key, box] : market().dailyOfferBoxes) {
      eng::Node* price = sheep::PartOf(box.get(), MarketManagerScript::kOfferPartPrice);
      const auto* text = price ? price->Get<eng::ui::Text>() : nullptr;
      // A box that is hidden, or whose price is not filled in yet, adds 0. The count reaches the
      // day's number only when that many boxes are ready to be seen.
      n += box && box->activeSelf() && text && !text->text().empty() ? 1 : 0;
    }
    return n;
  }

  LocalServerFixture server;
};

TEST_F(MarketOffersLocalServerTest, TheIconOpensTheMarketWithTheDaysOffersFromTheServer) {
  // The guest button can be tapped only once the sign-in panel is showing, which takes a while
  // after loading.
  ASSERT_TRUE(engine->RunUntil([&] { return hub().SignInPanelTransform->activeInHierarchy(); }, 30));
  // Set before signing in, so that no tutorial starts and gets in the way of the later taps.
  hub().GetPlayerData().skipAllTutorials = true;
  hub().GetPlayerData().under_age_18_state_from_consent_screen = -1;  // the age question answered before
  eng::InputScript().TapNode(*hub().signInPanelSocialButtons_android->Find("GuestButton"));
  ASSERT_TRUE(engine->RunUntil([&] { return hub().GetPlayerData().was_signed_in; }, 30));
  const size_t offers = protocol::market_offers::kOffersPerDay;
  // Waits for the boxes before the market is opened, so the offers must have come without a tap on
  // its icon.
  ASSERT_TRUE(engine->RunUntil([&] { return PricedBoxes() == offers; }, 30)) << PricedBoxes();
  const sheep::PlayerData& data = hub().GetPlayerData();
  // The result is optional and is read through below, so the test ends here if it never arrived.
  ASSERT_TRUE(data.user_market_offer_items_result);
  // The first fetch of the day itself counts as an update, which is why the free one is already
  // used up.
  EXPECT_EQ(data.user_market_offer_items_result->times_market_offers_updated_today, 1);
  EXPECT_EQ(data.appUser->pellowvarne_user.last_date_market_offer_items_updated,
            data.user_market_offer_items_result->last_date_market_offer_items_updated);

  hub().TopPanelTransform->SetActive(true);
  ASSERT_TRUE(eng::InputScript().TapNode("MainUICanvas/ParentSafeArea/CanvasInnerHolder/TopPanel/Bar/MarketButton"));
  engine->RunFor(1);
  ASSERT_TRUE(hub().MarketPanelTransform->activeInHierarchy());
  EXPECT_TRUE(market().dailyOfferProductBoxPrototype->parent()->activeInHierarchy());
  // Opening the panel must neither drop boxes nor add a second set.
  EXPECT_EQ(PricedBoxes(), offers);
  // Not premium, the day's free update spent: two paid refreshes are left.
  EXPECT_TRUE(market().refreshDailyOffersPriceButton->node().activeInHierarchy());
  // Checks the button's own flag, so a hidden parent cannot make this pass.
  EXPECT_FALSE(market().refreshDailyOffersFreeButton->node().activeSelf());
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS")) {
    // Scrolling happens only for the picture and after the last check, so no result depends on it.
    market().MarketPanelSlideDownToAds();  // the offers sit just above the ads
    engine->RunFor(0.5);
    eng::CaptureScreen()->WritePng(std::filesystem::path(keep) / "market_daily_offers.png");
  }
}

}  // namespace

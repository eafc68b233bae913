// A first start of the app's own scene against the local server over plain
// http, as `--server http://127.0.0.1:PORT` sets it up: the hidden web view
// loads the server's start page, which is ours, so no dialog covers the
// sign-in panel, the guest tap signs in, and the page is signed in as well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/client_options.h"
#include "app/main_scene.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/webview_manager_script.h"
#include "engine/input/input_script.h"
#include "engine/native/browser.h"
#include "engine/native/natives.h"
#include "engine/native/web_view.h"
#include "engine/net/curl_transport.h"
#include "engine/platform/assets.h"
#include "engine/runtime/clock.h"
#include "engine/scene/world.h"
#include "server/all_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "support/scripted_identity_service.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;

namespace {

constexpr const char* kOutsideHeader = "This page is outside the game";

class FirstStartLocalServerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    sheep::server::RegisterAllRoutes(server.server());
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    engine->SetTransport(std::make_shared<eng::CurlTransport>());
    kit = std::make_shared<eng::ScriptedWebViewKit>(
        std::make_shared<eng::CurlTransport>(eng::CurlTransport::Options{.keepCookies = false}));
    eng::Natives::Clear();
    eng::Natives::Set<eng::IdentityService>(std::make_shared<eng::ScriptedIdentityService>());
    eng::Natives::Set<eng::WebViewKit>(kit);
    eng::Natives::Set<eng::BrowserOpener>(std::make_shared<eng::ScriptedBrowser>());
    app::RegisterMainScene(app::ParseClientOptions({"--server", "http://127.0.0.1:" + std::to_string(server.port())}));
    // The project's pictures, as the client has them.
    if (const char* source = std::getenv("SHEEP_SOURCE_DIR"); source && *source)
      eng::assets::SetFolder(std::filesystem::path(source) / "assets");
    engine->world().LoadSceneNow(app::kMainSceneName);
  }
  void TearDown() override { eng::Natives::Clear(); }

  MainScript& hub() { return *engine->world().FindRoot("MainScript")->Get<MainScript>(); }
  WebviewManagerScript& webview() { return *hub().webviewManagerScript; }
  PlayerData& data() { return hub().GetPlayerData(); }
  // The texts of every dialog opened so far.
  std::string DialogTexts() {
    std::string all;
    for (const auto& dialog : hub().tolvernWarningManager->allCreatedCurrentWarnings)
      all += testing_support::TextsUnder(dialog.get());
    return all;
  }

  LocalServerFixture server;
  std::shared_ptr<eng::ScriptedWebViewKit> kit;
};

TEST_F(FirstStartLocalServerTest, TheStartPageOpensNoDialogAndTheGuestTapSignsInTheAppAndThePage) {
  const std::string startPage = webview().StartPageAddress();
  ASSERT_TRUE(startPage.starts_with("http://127.0.0.1:")) << startPage;
  ASSERT_TRUE(engine->RunUntil([&] { return webview().first_page_loaded || !DialogTexts().empty(); }, 30));
  // The page watcher looks on at the loaded page for a while.
  engine->RunFor(1);
  EXPECT_EQ(DialogTexts().find(kOutsideHeader), std::string::npos) << DialogTexts();
  ASSERT_TRUE(webview().first_page_loaded);
  EXPECT_EQ(kit->last()->CurrentUrl(), startPage);
  ASSERT_TRUE(hub().SignInPanelTransform->activeInHierarchy());

  eng::InputScript().TapNode(*hub().signInPanelSocialButtons_android->Find("GuestButton"));
  ASSERT_TRUE(engine->RunUntil([&] { return data().was_signed_in; }, 30)) << DialogTexts();
  EXPECT_TRUE(data().was_signed_in_as_guest);
  EXPECT_FALSE(hub().SignInPanelTransform->activeInHierarchy());

  // The page takes the guest's sign-in once; it is not sent back to the start page again and again.
  ASSERT_TRUE(engine->RunUntil([&] { return webview().webview_signed_in; }, 30));
  const size_t visited = kit->last()->Visited().size();
  engine->RunFor(1);
  EXPECT_EQ(kit->last()->Visited().size(), visited);
  EXPECT_LE(visited, 2u);
  EXPECT_EQ(DialogTexts().find(kOutsideHeader), std::string::npos) << DialogTexts();
}

}  // namespace

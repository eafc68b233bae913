// The web view against the local server over HTTPS: our site's name points
// at the loopback server, whose certificate carries it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "core/webview_manager_script.h"
#include "engine/core/log.h"
#include "engine/gfx/screen_capture.h"
#include "engine/native/browser.h"
#include "engine/native/natives.h"
#include "engine/native/web_view.h"
#include "engine/net/curl_transport.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "protocol/web_pages.h"
#include "server/all_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "support/scripted_identity_service.h"
#include "ui/dialog_templates.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;

namespace {

namespace pages = protocol::web_pages;

// Goes into the site address, the resolve entry and the certificate's name list. The three must
// stay equal: another name would miss the loopback entry or fail the host check of the TLS
// handshake.
constexpr const char* kHost = "www.tolvern.com";

// Holds a real HTTPS server, an engine and a scene with the hub, the account, the dialogs and the
// web view manager, so a test can follow a sign-in from the app through the page to the website.
class WebviewLocalServerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    sheep::server::RegisterAllRoutes(server.server());
    site = "https://" + std::string(kHost) + ":" + std::to_string(server.httpsPort());
    // The server answers over real sockets, so the engine runs on the system clock here.
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    std::vector<std::string> resolve{std::string(kHost) + ":" + std::to_string(server.httpsPort()) + ":127.0.0.1"};
    std::string ca = server.caFile().string();
    engine->SetTransport(std::make_shared<eng::CurlTransport>(eng::CurlTransport::Options{.caFile = ca, .resolve = resolve}));
    // The web view loads its pages through a transport of its own, with the same certificate and
    // resolve entry but without that transport's cookie keeping.
    kit = std::make_shared<eng::ScriptedWebViewKit>(std::make_shared<eng::CurlTransport>(
        eng::CurlTransport::Options{.caFile = ca, .keepCookies = false, .resolve = resolve}));
    // The natives are shared by the whole process, so leftovers are removed first and TearDown
    // clears them again. They are set before the scene is loaded because the view behind
    // kit->last() comes from the scene.
    eng::Natives::Clear();
    eng::Natives::Set<eng::IdentityService>(std::make_shared<eng::ScriptedIdentityService>());
    eng::Natives::Set<eng::WebViewKit>(kit);
    eng::Natives::Set<eng::BrowserOpener>(browser);
    // The builder reads site when the scene is built, not when it is registered, so site has to be
    // filled before LoadSceneNow.
    eng::World::RegisterScene("WebviewLocalServerTest", [this](eng::SceneBuilder& b) {
      testing_support::BuildSignInScene(b, {site + "/web1", site + "/web2"}, {site + "/app1", site + "/app2"});
      auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
      eng::Node& canvas = *b.world().FindRoot("Canvas");
      canvas.Add<eng::ui::Canvas>();
      auto& dialogs = AddManager(b.Object("Dialogs"), hub, &MainScript::tolvernWarningManager);
      BuildDialogTemplates(canvas, dialogs);
      AddManager(b.Object("Webview"), hub, &MainScript::webviewManagerScript);
    });
    engine->world().LoadSceneNow("WebviewLocalServerTest");
    engine->Step();
  }
  void TearDown() override { eng::Natives::Clear(); }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  WebviewManagerScript& webview() { return *engine->world().FindRoot("Webview")->Get<WebviewManagerScript>(); }
  TolvernWarningManager& dialogs() { return *engine->world().FindRoot("Dialogs")->Get<TolvernWarningManager>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  // Follows the newest view and dereferences it, so the scene must have made one.
  eng::ScriptedWebView& view() { return *kit->last(); }
  // Runs a page script and gives its result without quotes ("<error>" on an error).
  std::string PageAnswer(const char* function) {
    // The result comes through a callback, so the engine is stepped for up to 10 s until it is
    // there. "<no answer>" thus means silence, while "<error>" means the call came back as failed.
    std::optional<eng::WebViewScriptResult> got;
    view().RunJavaScript(std::string(function) + "();", [&](eng::WebViewScriptResult r) { got = std::move(r); });
    if (!engine->RunUntil([&] { return got.has_value(); }, 10)) return "<no answer>";
    return got->ok ? WebviewManagerScript::Unquote(got->result) : "<error>";
  }
  // True says that loading ended within 10 s, not that the right page arrived; callers check the
  // page afterwards.
  bool Reload(const std::string& address) {
    view().Load(address);
    return engine->RunUntil([&] { return !view().Loading(); }, 10);
  }

  // As the first member it is built before the kit and the browser and destroyed after them.
  LocalServerFixture server{LocalServerOptions{.https = true, .tlsNames = {kHost}}};
  std::string site;
  std::shared_ptr<eng::ScriptedWebViewKit> kit;
  std::shared_ptr<eng::ScriptedBrowser> browser = std::make_shared<eng::ScriptedBrowser>();
};

TEST_F(WebviewLocalServerTest, AGuestIsSignedInOnThePageSignedOutAgainAndOnlyOurPagesSpeakForTheApp) {
  // Starts before the sign-in, so the search for secrets at the end covers the whole run.
  eng::LogCapture log;
  account().StartGuestSignIn();
  // First the app's own sign-in must bring the user and the key, then the page sign-in can use
  // them. Both are dereferenced further down.
  ASSERT_TRUE(engine->RunUntil([&] { return data().user.has_value() && data().webview_secret_key; }, 30));
  ASSERT_TRUE(engine->RunUntil([&] { return webview().webview_signed_in; }, 30));
  const std::string userId = data().user->user_id;
  EXPECT_EQ(PageAnswer(pages::kFunctionUserId), userId);
  // Fetched again so that the text is written by the server after the sign-in: the website session
  // must know the user too.
  ASSERT_TRUE(Reload(site + "/web1" + pages::kStartPagePath));
  EXPECT_NE(view().page().text.find(pages::kSignedInLinePrefix + userId), std::string::npos);

  // A screenshot of the shown web view carries its frame and the page title.
  webview().WebviewOpen(true);
  engine->Step(2);
  auto picture = eng::CaptureScreen();
  // Name a directory in this variable to look at the picture; without it nothing is written.
  if (const char* keep = std::getenv("SHEEP_KEEP_SCREENSHOTS")) picture->WritePng(std::filesystem::path(keep) / "webview.png");
  // The title bar is dark; the title's letters on it are light.
  int letters = 0;
  // Looks at every second pixel of the top 120 rows. A pixel counts as light when its channels add
  // up to more than 600 of 765: 200 in each is not enough, 201 is.
  for (int y = 0; y < 120; y += 2)
    for (int x = 0; x < picture->width(); x += 2) {
      eng::Rgba8 c = picture->PixelAt(x, y);
      letters += (c.r + c.g + c.b > 600);
    }
  EXPECT_GT(letters, 50) << "the title bar holds the title";
  EXPECT_EQ(view().page().title, pages::kStartPageTitle);

  // A message from our page is obeyed.
  ASSERT_TRUE(view().FollowLink("Say hello"));
  ASSERT_TRUE(engine->RunUntil([&] { return log.Contains("page says: hello"); }, 5));

  // A page elsewhere: the watcher closes the view; its messages are not obeyed.
  view().NavigateFromPage(site + "/web1" + pages::kElsewherePagePath);
  // Closing the view and opening the dialog may fall in different steps, so both are waited for.
  ASSERT_TRUE(engine->RunUntil([&] { return !view().Visible() && !dialogs().allCreatedCurrentWarnings.empty(); }, 10));
  // The name localhost differs from kHost, which makes this page a foreign one although the view
  // is already hidden.
  EXPECT_TRUE(view().CurrentUrl().starts_with("https://localhost:")) << view().CurrentUrl();
  ASSERT_TRUE(engine->RunUntil([&] { return !view().Loading(); }, 10));
  // Handed in directly while the foreign address is current. If it were obeyed, webview_signed_in
  // would turn false.
  webview().HandleWebviewMessage(std::string(pages::kMessagePrefix) + "action=signin_state&state=false");
  EXPECT_TRUE(log.Contains("not ours is ignored"));
  EXPECT_TRUE(webview().webview_signed_in);

  // Signing out from the web view ends the website session.
  ASSERT_TRUE(Reload(site + "/web1" + pages::kStartPagePath));
  // The sign-out needs the functions of one of our pages, hence the reload before it.
  webview().SignOutOnWebview();
  ASSERT_TRUE(engine->RunUntil([&] { return webview().signOutCompleted && !webview().webviewSignOutInProgress; }, 15));
  EXPECT_FALSE(webview().webview_signed_in);
  // Asks the website through the page, so a flag cleared in the app alone would not pass.
  EXPECT_EQ(PageAnswer(pages::kFunctionSignedIn), pages::kFalseMarker);

  // A blank value would prove nothing in the search, so each one is checked to be filled first.
  for (const std::string& secret : {account().guestAccessToken, *data().webview_secret_key}) {
    ASSERT_FALSE(secret.empty());
    EXPECT_FALSE(log.Contains(secret));
  }
}

}  // namespace

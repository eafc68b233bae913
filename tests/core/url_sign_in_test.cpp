/*
 * Drives sign-in through a web page from the button press to the stored user record. The first
 * fixture talks to a local HTTP server on the system clock, with the test acting as the player in
 * the browser; the second scripts the network and uses a manual clock, so long waits can be
 * stepped through. Both build the same scene and read it through SceneView. In both, the native
 * services and the transport are set before the scene loads, because its scripts start fetching
 * login clients without being asked.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/url_sign_in_script.h"
#include "core/user_base_functions_script.h"
#include "engine/base/uri.h"
#include "engine/core/log.h"
#include "engine/native/browser.h"
#include "engine/native/http_identity_service.h"
#include "engine/native/natives.h"
#include "engine/net/curl_transport.h"
#include "engine/scene/world.h"
#include "protocol/website.h"
#include "server/account_routes.h"
#include "server/all_routes.h"
#include "server/website_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "support/scripted_identity_service.h"
#include "support/scripted_transport.h"

using namespace sheep;
using testing_support::EngineTest;

namespace {

namespace website = protocol::website;

// Adds the page sign-in to the shared sign-in scene and returns the hub, so a caller can still
// adjust it while the scene is being built.
MainScript& BuildScene(eng::SceneBuilder& b, std::vector<std::string> websites, std::vector<std::string> apps) {
  testing_support::BuildSignInScene(b, std::move(websites), std::move(apps));
  MainScript& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
  // The field for this manager is on the account script, not the hub, so hub.userBaseScript must
  // already be set when this line dereferences it.
  AddManager<UrlSignInScript>(b.Object("UrlSignIn"), hub, *hub.userBaseScript,
                              &UserBaseFunctionsScript::urlsigninscript);
  return hub;
}

// What every test here looks at in the scene.
struct SceneView {
  std::unique_ptr<eng::Engine>& e;  // the fixture's, which a restart replaces
  // The accessors look their object up on each call and keep nothing. A restart or scene load
  // replaces the objects, and a stored reference would then dangle. They need the scene to be
  // loaded.
  eng::Engine& engine() { return *e; }
  MainScript& hub() { return *engine().world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine().world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  UrlSignInScript& url() { return *engine().world().FindRoot("UrlSignIn")->Get<UrlSignInScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  bool LoadingBoxOpen() { return engine().world().FindPath("Canvas/LoadingBox")->activeSelf(); }
  bool MainShown() { return engine().world().FindPath("Canvas/Main")->activeSelf(); }
};

// ---- against the local server --------------------------------------------------

class UrlSignInServerTest : public EngineTest {
 protected:
  // Restart replaces the engine, so it has to come before SetTransport and LoadSceneNow, which act
  // on the engine of that moment.
  void SetUp() override {
    sheep::server::RegisterAllRoutes(server.server());
    // The user id given here is the one AWebsiteAccountSignsInAndItsPagesOpenSignedIn expects back
    // in the user record.
    ASSERT_TRUE(sheep::server::SetWebsiteAccount(server->state(), "mira", "meadow-7", "u-mira"));
    // Replies over real sockets take real time, so the engine's waits must run on the system clock
    // here.
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    eng::World::RegisterScene("UrlSignInServerTest", [this](eng::SceneBuilder& b) {
      // Runs when the scene is loaded, and reads the addresses from the running server at that
      // point.
      BuildScene(b, {server->WebsiteBase(0), server->WebsiteBase(1)}, {server->AppBase(0), server->AppBase(1)});
    });
    auto transport = std::make_shared<eng::CurlTransport>();
    engine->SetTransport(transport);
    eng::Natives::Clear();
    // The identity service shares the engine's transport, so its calls also go to the local
    // server.
    eng::Natives::Set<eng::IdentityService>(std::make_shared<eng::HttpIdentityService>(
        eng::HttpIdentityService::Options{.baseUrl = server->IdentityBase(), .transport = transport}));
    // The fixture keeps its own pointer to this browser, which is how the tests read the opened
    // addresses and send the player back.
    eng::Natives::Set<eng::BrowserOpener>(browser);
    eng::Natives::Set<eng::AppLinkEntry>(std::make_shared<eng::AppLinkEntry>());
    engine->world().LoadSceneNow("UrlSignInServerTest");
    engine->Step();
  }
  // Natives are reached through static calls, so services left here would still be set for the
  // next test.
  void TearDown() override { eng::Natives::Clear(); }

  // The player on the website: fills in the page the app opened and follows
  // the page's way back into the app.
  void SignInOnThePage(httplib::Params fields) {
    ASSERT_EQ(browser->opened().size(), 1u);
    std::string page = browser->opened().front();
    ASSERT_TRUE(page.starts_with(server->Origin())) << page;
    // The client is already bound to the server and wants only the path: an origin followed by
    // /p?q=1 is cut to /p?q=1.
    auto back = server.Client().Post(page.substr(server->Origin().size()), fields);
    ASSERT_TRUE(back);
    // The page answers the form with a redirect. Its Location is the app's own link, which the
    // next line hands to the app as a browser would.
    ASSERT_EQ(back->status, 303);
    ASSERT_TRUE(browser->ReturnToApp(back->get_header_value("Location")));
  }
  void OpenThePageAndSignIn(httplib::Params fields) {
    // Both login clients are awaited before the press, so the page opens at once and
    // SignInOnThePage can read its address without waiting.
    ASSERT_TRUE(engine->RunUntil([&] { return s.url().loginClients.size() == 2; }, 20));
    s.url().UrlSignInNextButton();
    EXPECT_TRUE(s.LoadingBoxOpen());
    SignInOnThePage(std::move(fields));
    // The flag and the box are awaited together, because the checks that follow need the main
    // panel to be visible again as well.
    ASSERT_TRUE(engine->RunUntil([&] { return s.data().was_signed_in && !s.LoadingBoxOpen(); }, 30));
    EXPECT_TRUE(s.MainShown());
    EXPECT_FALSE(s.data().webview_secret_key.value_or("").empty());
  }

  LocalServerFixture server;
  std::shared_ptr<eng::ScriptedBrowser> browser = std::make_shared<eng::ScriptedBrowser>();
  SceneView s{engine};
};

// Covers the guest path: the page is posted with only the guest field, and the app must end up
// with a refresh token, a webview key and a user the server knows as a guest.
TEST_F(UrlSignInServerTest, AGuestOnTheWebsiteComesBackThroughTheAppLinkSignedIn) {
  eng::LogCapture log;
  OpenThePageAndSignIn({{website::kPageFieldGuest, "1"}});
  EXPECT_TRUE(s.data().was_signed_in_as_guest);
  EXPECT_TRUE(s.account().guest_signed_in);
  ASSERT_TRUE(s.data().guestRefreshToken);
  EXPECT_TRUE(log.Contains("back in the app through its own link"));
  for (const auto& secret : {*s.data().guestRefreshToken, *s.data().webview_secret_key})
    EXPECT_FALSE(log.Contains(secret));
  // The user record comes from a later request than the sign-in itself, so it has its own wait.
  ASSERT_TRUE(engine->RunUntil([&] { return s.data().user.has_value(); }, 20));
  EXPECT_TRUE(sheep::server::IsGuestUser(server->state(), s.data().user->user_id));
}

TEST_F(UrlSignInServerTest, AWebsiteAccountSignsInAndItsPagesOpenSignedIn) {
  OpenThePageAndSignIn({{website::kPageFieldUserName, "mira"}, {website::kPageFieldPassword, "meadow-7"}});
  EXPECT_FALSE(s.data().was_signed_in_as_guest);
  EXPECT_TRUE(s.data().allow_ever_using_firebase_sign_in);
  ASSERT_TRUE(engine->RunUntil([&] { return s.data().user && s.data().appUser; }, 20));
  EXPECT_EQ(s.data().user->user_id, "u-mira");

  // A page address with placeholders and characters of its own query.
  s.account().OpenURLOnBrowserWithAutoSignIn("{website}/account?tab=a&b=/c&app={appid}");
  // The sign-in page was the first opening, so this one makes two.
  ASSERT_TRUE(engine->RunUntil([&] { return browser->opened().size() == 2 && !s.LoadingBoxOpen(); }, 20));
  std::string signedIn = browser->opened().back();
  // {website} turns into the first website's base and {appid} into the hub's id, while the & and /
  // of the query must come through unchanged. Comparing the whole Location shows a character lost
  // to escaping.
  std::string expectedPage = server->WebsiteBase(0) + "/account?tab=a&b=/c&app=" + s.hub().appid;
  // The browser is not sent to the page directly but to a sign-in address, which sets the cookie
  // and then redirects to the page.
  ASSERT_TRUE(signedIn.starts_with(server->WebsiteBase(0) + website::kSnapSignInPath)) << signedIn;
  auto page = server.Client().Get(signedIn.substr(server->Origin().size()));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 303);
  EXPECT_EQ(page->get_header_value("Location"), expectedPage);
  EXPECT_TRUE(page->has_header("Set-Cookie"));
  // The pass was for one opening.
  auto again = server.Client().Get(signedIn.substr(server->Origin().size()));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 403);
}

// ---- bounded waits, on the manual clock -------------------------------------------

// An identity service whose custom-token sign-in never ends.
class SilentIdentity : public eng::ScriptedIdentityService {
 public:
  using ScriptedIdentityService::ScriptedIdentityService;
  // Returns a promise that nothing resolves, so a routine waiting on it can go on only through its
  // own time limit.
  eng::Promise<eng::IdentitySignInResult> SignInWithCustomToken(std::string) override { return {}; }
};

// The end time goes into the JSON as it stands, so it must not hold quotes or backslashes. The
// password and status code are recognisable texts that the tests look for in the log.
std::string ClientAnswer(const std::string& validUntil) {
  return std::string(R"({"client_id":"lc_1","client_password":"pw-secret","signin_url":"p1","security_number":"7",)") +
         R"("status_check_code":"code-secret","valid_until":")" + validUntil + "\"}";
}

// Writes the device's UTC time plus the given minutes, down to whole seconds: at 12:00:30, an
// argument of 2 gives a time of 12:02:30. The 19 characters fit the buffer with room to spare.
std::string InMinutes(double minutes) {
  eng::DateTime t = eng::Time::DeviceUtcNow().AddSeconds(minutes * 60);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year(), t.Month(), t.Day(), t.Hour(),
                t.Minute(), t.Second());
  return text;
}

// Tests of this class add their network rules first and call Load afterwards, because the login
// clients are fetched as soon as the scene runs.
class UrlSignInBoundsTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    eng::Natives::Set<eng::IdentityService>(std::make_shared<SilentIdentity>(eng::ScriptedIdentityService::Delivery::Inline));
    eng::Natives::Set<eng::BrowserOpener>(browser);
    eng::World::RegisterScene("UrlSignInBoundsTest", [](eng::SceneBuilder& b) {
      // Empties the code on the returned hub, for the test that checks how an empty value appears
      // in the page address.
      BuildScene(b, {"https://a.test", "https://b.test"}, {"https://app1.test"}).app_visibility_code = "";
    });
    engine->SetTransport(net);
  }
  void TearDown() override { eng::Natives::Clear(); }
  void Load() {
    engine->world().LoadSceneNow("UrlSignInBoundsTest");
    engine->Step();
  }
  void OnFetch(const std::string& answer) {
    // The stars on both sides let one rule answer for either website and with any query.
    net->On("GET", std::string("*") + website::kLoginClientPath + "*").Reply(200, answer);
  }

  std::shared_ptr<eng::ScriptedBrowser> browser = std::make_shared<eng::ScriptedBrowser>();
  std::shared_ptr<eng::ScriptedTransport> net =
      std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
  SceneView s{engine};
};

TEST_F(UrlSignInBoundsTest, AnEndTimeTwoMinutesAheadCountsAsSevenAndThePageKeepsAnEmptyVisibility) {
  OnFetch(ClientAnswer(InMinutes(2)));
  // The catch-all comes after the specific rule and answers the requests that rule does not match.
  net->On("*", "*").Reply(404, "");
  Load();
  ASSERT_TRUE(engine->RunUntil([&] { return s.url().loginClients.size() == 2; }, 5));
  // The difference counts units of a ten-millionth of a second, so 4,200,000,000 becomes 420
  // seconds. The tolerance of two covers the dropped fraction and the time stepped since the
  // fetch.
  double left = (s.url().loginClients[0]->valid_until - eng::Time::DeviceUtcNow()).count() / 1e7;
  EXPECT_NEAR(left, 7 * 60, 2);
  std::string page = s.url().SignInPageAddress(*s.url().loginClients[0]);
  // Nothing may follow the parameter: an empty visibility is still sent, not left out.
  EXPECT_TRUE(page.ends_with(website::kPageParamAppVisibility)) << page;
}

TEST_F(UrlSignInBoundsTest, WithoutAFreshLoginClientTheBoxClosesAfterTenSeconds) {
  OnFetch(ClientAnswer("next tuesday"));  // an end time of another form: no login client
  net->On("*", "*").Reply(404, "");
  Load();
  eng::LogCapture log;
  s.url().UrlSignInNextButton();
  EXPECT_TRUE(s.LoadingBoxOpen());
  // Open after 9 seconds and closed within 3 more puts the limit between 9 and 12 seconds.
  engine->RunFor(9);
  EXPECT_TRUE(s.LoadingBoxOpen());
  ASSERT_TRUE(engine->RunUntil([&] { return !s.LoadingBoxOpen(); }, 3));
  EXPECT_TRUE(log.Contains("sign-in-failed banner shown"));
  EXPECT_TRUE(browser->opened().empty());
}

TEST_F(UrlSignInBoundsTest, APlayerWhoStaysAwayInTheBrowserGetsTheBoxClosedAndPollingStops) {
  OnFetch(ClientAnswer(InMinutes(10)));
  net->On("POST", std::string("*") + website::kStatusPath).Reply(200, R"({"ready":"false"})");
  net->On("*", "*").Reply(404, "");
  Load();
  ASSERT_TRUE(engine->RunUntil([&] { return s.url().loginClients.size() == 2; }, 5));
  eng::LogCapture log;
  s.url().UrlSignInNextButton();
  ASSERT_EQ(browser->opened().size(), 1u);
  auto& opened = *s.url().loginClients.back();
  // Checks the box on both sides of the limit: still open 5 seconds before it, closed no later
  // than 5 seconds after.
  engine->RunFor(UrlSignInScript::kBrowserWaitSeconds - 5);
  EXPECT_TRUE(s.LoadingBoxOpen());
  ASSERT_TRUE(engine->RunUntil([&] { return !s.LoadingBoxOpen(); }, 10));
  EXPECT_FALSE(opened.keeprequestingstatus);
  EXPECT_TRUE(log.Contains("sign-in-failed banner shown"));
  // Gives a poll already on its way time to finish before the count is taken.
  engine->RunFor(3);
  size_t polls = 0;
  // Each comparison adds 0 or 1, so this counts the requests sent to the status path so far.
  for (auto& r : net->sent()) polls += r.url.ends_with(website::kStatusPath);
  engine->RunFor(10);
  size_t later = 0;
  for (auto& r : net->sent()) later += r.url.ends_with(website::kStatusPath);
  EXPECT_EQ(later, polls) << "no more polls once the ticket is dropped";
  EXPECT_FALSE(log.Contains("pw-secret") || log.Contains("code-secret"));
}

TEST_F(UrlSignInBoundsTest, AnIdentitySignInThatNeverEndsClosesTheBoxAtItsBound) {
  OnFetch(ClientAnswer(InMinutes(10)));
  net->On("POST", std::string("*") + website::kStatusPath).Reply(200, R"({"ready":"true"})");
  // The answer carries a custom token and a guest refresh token together, to show which of them is
  // used.
  net->On("POST", std::string("*") + website::kCompletionPath)
      .Reply(200, R"({"ok":"true","custom_token":"ct-secret","guest_refresh_token":"grt-x","webview_secret_key":"wvk-secret"})");
  net->On("*", "*").Reply(404, "");
  Load();
  ASSERT_TRUE(engine->RunUntil([&] { return s.url().loginClients.size() == 2; }, 5));
  eng::LogCapture log;
  s.url().UrlSignInNextButton();
  // The identity limit starts with the completion, not the button press, so the wait is measured
  // from this log line.
  ASSERT_TRUE(engine->RunUntil([&] { return log.Contains("signed in on the page; completing"); }, 5));
  engine->RunFor(UrlSignInScript::kIdentitySignInWaitSeconds - 2);
  EXPECT_TRUE(s.LoadingBoxOpen());
  ASSERT_TRUE(engine->RunUntil([&] { return !s.LoadingBoxOpen(); }, 5));
  EXPECT_TRUE(log.Contains("sign-in-failed banner shown"));
  EXPECT_FALSE(s.MainShown());
  EXPECT_FALSE(s.data().guestRefreshToken.has_value()) << "the custom token wins; the refresh token is not kept";
  for (const char* secret : {"ct-secret", "wvk-secret", "pw-secret", "code-secret"}) EXPECT_FALSE(log.Contains(secret));
}

}  // namespace

/*
 * Follows a guest sign-in from its start to the main panels, first with scripted answers on a
 * manual clock, then with real requests to a local server. The sign-in has two stages: a post that
 * brings a refresh token, which goes into the player data at once, and a renewal that trades it
 * for an access token. The main panels and was_signed_in wait for the second stage, while
 * was_signed_in_as_guest is set after the first. Many of the tests stop or break the flow between
 * the two and check that the guest account is neither lost nor made twice.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/save_system.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "support/scripted_identity_service.h"
#include "engine/native/natives.h"
#include "engine/net/curl_transport.h"
#include "support/scripted_transport.h"
#include "engine/scene/world.h"
#include "server/account_routes.h"
#include "server/all_routes.h"
#include "server/identity_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "ui/display_notification_manager.h"

using namespace sheep;
using testing_support::EngineTest;
using testing_support::FieldOf;

namespace {

// The first stage's answer has a refresh token but no access token, so a renewal has to follow
// before the sign-in can finish.
constexpr const char* kSignedIn = R"({"result":"success","guest_refresh_token":"guest-refresh-9"})";
constexpr const char* kRenewed = R"({"result":"success","guest_access_token":"guest-access-9"})";


class GuestSignInTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    identity = std::make_shared<eng::ScriptedIdentityService>(eng::ScriptedIdentityService::Delivery::Inline);
    eng::Natives::Set<eng::IdentityService>(identity);
    eng::World::RegisterScene("GuestSignInTest", [](eng::SceneBuilder& b) {
      testing_support::BuildSignInScene(b, {"https://a.test", "https://b.test"}, {"https://app1.test", "https://app2.test"});
    });
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("GuestSignInTest");
    engine->Step();
    // Fixes the current website server, so that the first post goes to a known address and the
    // rotation can be checked from there.
    account().websiteurl = "https://a.test";
  }
  void TearDown() override { eng::Natives::Clear(); }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  bool LoadingBoxOpen() { return engine->world().FindPath("Canvas/LoadingBox")->activeSelf(); }
  bool MainShown() { return engine->world().FindPath("Canvas/Main")->activeSelf(); }
  // Picks requests by the end of their address, so posts to different servers count together, in
  // sending order. The list is a copy; call again after running the engine to see newer requests.
  std::vector<eng::ScriptedTransport::SentRequest> SentTo(const std::string& suffix) const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (auto& s : net->sent())
      if (s.url.ends_with(suffix)) out.push_back(s);
    return out;
  }
  // Runs one sign-in to its end (the loading box closing).
  void SignInAndWait(double maxSeconds = 60) {
    // The loading box opens within this call. The wait below depends on that: if the box opened a
    // frame later, the wait could end before the sign-in had begun.
    account().StartGuestSignIn();
    EXPECT_TRUE(engine->RunUntil([&] { return !LoadingBoxOpen(); }, maxSeconds));
  }
  void ExpectSignedOutFlags(const char* what) {
    EXPECT_FALSE(data().signed_in) << what;
    EXPECT_FALSE(data().was_signed_in_as_guest) << what;
    EXPECT_FALSE(data().was_signed_in) << what;
  }

  std::shared_ptr<eng::ScriptedIdentityService> identity;
  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(GuestSignInTest, TheMainPanelsComeOnlyOnceTheGuestAccessTokenIsReady) {
  net->On("POST", std::string("*") + UserBaseFunctionsScript::kGuestSignInPath).Reply(200, kSignedIn);
  net->On("POST", std::string("*") + road::kGuestRenewalPath).Reply(200, kRenewed).After(1.5);
  // The catch-all comes last because earlier rules win. It gives a quick 404 to whatever else the
  // client asks.
  net->On("*", "*").Reply(404, "");
  eng::LogCapture log;
  account().StartGuestSignIn();
  EXPECT_TRUE(LoadingBoxOpen());
  // At 1 s the sign-in post has been answered but the renewal, which takes 1.5 s, has not. The
  // checks below describe this state in between.
  engine->RunFor(1);
  // The refresh token is kept before the renewal ends, so a failure from here on cannot lose the
  // account that the server has already made.
  EXPECT_EQ(data().guestRefreshToken, "guest-refresh-9");
  EXPECT_TRUE(data().was_signed_in_as_guest);
  EXPECT_TRUE(LoadingBoxOpen());
  EXPECT_FALSE(MainShown());
  EXPECT_FALSE(data().was_signed_in);

  ASSERT_TRUE(engine->RunUntil([&] { return !LoadingBoxOpen(); }, 5));
  EXPECT_TRUE(account().guest_signed_in);
  EXPECT_TRUE(data().was_signed_in);
  EXPECT_TRUE(MainShown());
  auto posts = SentTo(UserBaseFunctionsScript::kGuestSignInPath);
  ASSERT_EQ(posts.size(), 1u);
  ASSERT_EQ(posts[0].form.size(), 3u);  // the renewal's fields, in the same order
  EXPECT_EQ(posts[0].form[0], (std::pair<std::string, std::string>{road::kFieldAppId, hub().appid}));
  EXPECT_EQ(posts[0].form[1].first, road::kFieldAppVisibility);
  EXPECT_EQ(posts[0].form[2].first, road::kFieldAppVersion);
  auto renewals = SentTo(road::kGuestRenewalPath);
  ASSERT_FALSE(renewals.empty());
  EXPECT_EQ(renewals.back().form.back(),
            (std::pair<std::string, std::string>{road::kFieldGuestRefreshToken, "guest-refresh-9"}));
  engine->RunFor(2);  // the user check of a fresh sign-in renews the token first
  EXPECT_FALSE(SentTo(account_calls::kUserCheckPath).empty()) << "the user check of a fresh sign-in follows";
  // The capture was opened before the sign-in started, so it covers the arrival and use of both
  // tokens.
  for (const char* secret : {"guest-refresh-9", "guest-access-9"})
    EXPECT_FALSE(log.Contains(secret)) << secret;
}

TEST_F(GuestSignInTest, RefusedOrUnreadableAnswersShowTheRequestFailedBanner) {
  // These answers come with status 200, so it is the content alone that makes the sign-in fail.
  // The "failed" row does hold a token, which must not be stored without the success result.
  struct Case {
    const char* what;
    long status;
    const char* body;
  } cases[] = {
      {"empty refresh token", 200, R"({"result":"success","guest_refresh_token":""})"},
      {"no refresh token", 200, R"({"result":"success"})"},
      {"another status", 200, R"({"result":"failed","guest_refresh_token":"t"})"},
      {"not JSON", 200, "<html>busy</html>"},
      {"empty body", 200, ""},
  };
  for (const auto& c : cases) {
    // A rule without Times stays in force, so on a shared transport the first row's answer would
    // serve the later rows too. A new transport also starts the request count at zero.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    net->On("POST", std::string("*") + UserBaseFunctionsScript::kGuestSignInPath).Reply(c.status, c.body);
    eng::LogCapture log;
    SignInAndWait();
    // An answer with status 200 is final even if it is unusable; only one post goes out, unlike
    // the error statuses in the next test.
    EXPECT_EQ(SentTo(UserBaseFunctionsScript::kGuestSignInPath).size(), 1u) << c.what;
    EXPECT_TRUE(log.Contains("server-problem banner shown")) << c.what;
    // The token is optional, and both a missing and an empty one count as having none.
    EXPECT_FALSE(data().guestRefreshToken && !data().guestRefreshToken->empty()) << c.what;
    ExpectSignedOutFlags(c.what);
    EXPECT_FALSE(MainShown()) << c.what;
  }
}

TEST_F(GuestSignInTest, ErrorStatusesRotateAndRetryUpToFourPostsThenTheConnectionIsDiagnosedOnce) {
  net->On("POST", std::string("*") + UserBaseFunctionsScript::kGuestSignInPath)
      .Reply(500, R"({"errors":{"code":"internal_error"}})")
      .After(0.4);
  net->On("*", "*").Reply(404, "");
  eng::LogCapture log;
  SignInAndWait();
  auto posts = SentTo(UserBaseFunctionsScript::kGuestSignInPath);
  ASSERT_EQ(posts.size(), 4u);
  // The sign-in goes to website servers only. With two of them, four posts mean each is tried
  // twice, in turn.
  const char* expected[] = {"https://a.test", "https://b.test", "https://a.test", "https://b.test"};
  for (size_t i = 0; i < posts.size(); ++i) EXPECT_TRUE(posts[i].url.starts_with(expected[i])) << posts[i].url;
  EXPECT_TRUE(log.Contains("finding out why"));
  // Failing servers raise the connection flag alone; the maintenance flag belongs to the case
  // where there is no server to ask.
  EXPECT_TRUE(account().connectionErrorShown);
  EXPECT_FALSE(account().maintenanceErrorShown);
  ExpectSignedOutFlags("500s");

  // A second failure while that report stands: nothing new, only the box closes.
  eng::LogCapture again;
  SignInAndWait();
  // The count runs on from the first try: four posts then and four now. The second try makes its
  // full effort, and just the report is held back.
  EXPECT_EQ(SentTo(UserBaseFunctionsScript::kGuestSignInPath).size(), 8u);
  // This capture began after the first try, so the lines logged then cannot be found in it.
  EXPECT_FALSE(again.Contains("finding out why"));
  EXPECT_FALSE(again.Contains("banner shown"));
  ExpectSignedOutFlags("second failure");
}

TEST_F(GuestSignInTest, WithNoWebsiteServerNothingIsPostedAndTheServersUnavailableBannerShowsOnce) {
  // An empty address stands for having no website server to post to.
  account().websiteurl.clear();
  eng::LogCapture log;
  // One second is enough, as there is no answer to wait for.
  SignInAndWait(1);
  EXPECT_TRUE(SentTo(UserBaseFunctionsScript::kGuestSignInPath).empty());
  EXPECT_TRUE(log.Contains("servers-unavailable banner shown"));
  // Both flags go up here, whereas the error statuses above raise only the connection flag.
  EXPECT_TRUE(account().maintenanceErrorShown);
  EXPECT_TRUE(account().connectionErrorShown);
  ExpectSignedOutFlags("no server");

  eng::LogCapture again;
  SignInAndWait(1);
  EXPECT_FALSE(again.Contains("banner shown"));
}

TEST_F(GuestSignInTest, AtTheTwentySecondBoundTheBoxClosesAndTheNewGuestAccountIsKept) {
  net->On("POST", std::string("*") + UserBaseFunctionsScript::kGuestSignInPath).Reply(200, kSignedIn);
  // The renewal never gets an answer, so it is the sign-in's own wait limit that closes the box.
  net->On("POST", std::string("*") + road::kGuestRenewalPath).Hang();
  net->On("*", "*").Reply(404, "");
  eng::LogCapture log;
  account().StartGuestSignIn();
  double start = clock->RealNow();
  ASSERT_TRUE(engine->RunUntil([&] { return !LoadingBoxOpen(); }, 60));
  // The sign-in post is answered without delay, so nearly the whole time is the wait for the
  // access token; 0.1 s covers the frames around it.
  EXPECT_NEAR(clock->RealNow() - start, UserBaseFunctionsScript::kGuestTokenWaitSeconds, 0.1);
  EXPECT_TRUE(log.Contains("server-problem banner shown"));
  EXPECT_FALSE(MainShown());
  EXPECT_FALSE(data().signed_in);
  EXPECT_FALSE(data().was_signed_in) << "the sign-in is not finished";
  // This pair of flags marks a guest account that exists while its sign-in is unfinished:
  // was_signed_in_as_guest is set and was_signed_in is not.
  EXPECT_TRUE(data().was_signed_in_as_guest);
  EXPECT_EQ(data().guestRefreshToken, "guest-refresh-9") << "the account the server made is not thrown away";

  engine->RunFor(6);  // past a periodic save
  // Reads the save back from storage instead of trusting the state in memory: an app closed at
  // this point must find the refresh token again at its next start.
  auto saved = SaveSystem::Load<PlayerData>(MainScript::kSaveFileName);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->guestRefreshToken, "guest-refresh-9");
  EXPECT_TRUE(saved->was_signed_in_as_guest);
  EXPECT_FALSE(saved->was_signed_in);
  EXPECT_FALSE(log.Contains("guest-refresh-9"));
}

// The renewal's first two posts run into their time-outs; the third answers
// after the sign-in's wait bound.
TEST_F(GuestSignInTest, AnAccessTokenThatComesAfterTheBoundStillFinishesTheSignIn) {
  net->On("POST", std::string("*") + UserBaseFunctionsScript::kGuestSignInPath).Reply(200, kSignedIn);
  net->On("POST", std::string("*") + road::kGuestRenewalPath).Hang().Times(2);
  net->On("POST", std::string("*") + road::kGuestRenewalPath).Reply(200, kRenewed).After(3);
  net->On("*", "*").Reply(404, "");
  account().StartGuestSignIn();
  // The box closing with the main panels still hidden shows that the wait limit was reached before
  // the token came.
  ASSERT_TRUE(engine->RunUntil([&] { return !LoadingBoxOpen(); }, 30));
  EXPECT_FALSE(MainShown());

  // The test starts no second sign-in here; the renewal still under way finishes the first one by
  // itself.
  ASSERT_TRUE(engine->RunUntil([&] { return MainShown(); }, 10));
  EXPECT_TRUE(account().guest_signed_in);
  EXPECT_TRUE(data().was_signed_in);
  EXPECT_EQ(data().guestRefreshToken, "guest-refresh-9");
  // The late success shows the main panels without opening the loading box again.
  EXPECT_FALSE(LoadingBoxOpen());
  engine->RunFor(2);
  EXPECT_FALSE(SentTo(account_calls::kUserCheckPath).empty()) << "the user check of a fresh sign-in follows";
  EXPECT_EQ(SentTo(UserBaseFunctionsScript::kGuestSignInPath).size(), 1u);
}

TEST_F(GuestSignInTest, ATapAfterTheBoundRenewsTheKeptTokenInsteadOfMakingASecondGuest) {
  net->On("POST", std::string("*") + UserBaseFunctionsScript::kGuestSignInPath).Reply(200, kSignedIn);
  // Four refusals use up the tries of one renewal. The rule after it then answers the first
  // renewal post of the second sign-in.
  net->On("POST", std::string("*") + road::kGuestRenewalPath).Fail("refused").Times(4);
  net->On("POST", std::string("*") + road::kGuestRenewalPath).Reply(200, kRenewed);
  net->On("*", "*").Reply(404, "");
  SignInAndWait();
  EXPECT_FALSE(MainShown());
  ASSERT_EQ(SentTo(road::kGuestRenewalPath).size(), 4u);

  SignInAndWait(5);
  EXPECT_EQ(SentTo(UserBaseFunctionsScript::kGuestSignInPath).size(), 1u) << "no second guest account";
  auto renewals = SentTo(road::kGuestRenewalPath);
  ASSERT_GE(renewals.size(), 5u);
  // Index 4 is the fifth renewal post, the first one after the second sign-in began. It must carry
  // the refresh token kept from the first.
  EXPECT_EQ(FieldOf(renewals[4].form, road::kFieldGuestRefreshToken), "guest-refresh-9");
  EXPECT_TRUE(MainShown());
  EXPECT_TRUE(data().was_signed_in);
  EXPECT_TRUE(data().was_signed_in_as_guest);
  // Both runs waited for the token; the sign-in is finished once.
  engine->RunFor(3);
  // One user check, not two, shows that the two waiting runs did not both carry out the final
  // steps.
  EXPECT_EQ(SentTo(account_calls::kUserCheckPath).size(), 1u);
}

// ---- against the local server ----------------------------------------------------

class GuestSignInServerTest : public EngineTest {
 protected:
  void SetUp() override {
    // The routes must be in place before the client starts, since its start-up may already send
    // requests.
    sheep::server::RegisterAllRoutes(server.server());
    StartClient();
  }
  void TearDown() override { eng::Natives::Clear(); }
  // A new engine on the same data folder: the app starting again.
  void StartClient() {
    // Real sockets answer in real time, so the engine runs on the system clock, and the limits in
    // the test below are real seconds.
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    // Scenes belong to the engine: each run registers its own.
    eng::World::RegisterScene("GuestSignInServerTest", [this](eng::SceneBuilder& b) {
      testing_support::BuildSignInScene(b, {server->WebsiteBase(0), server->WebsiteBase(1)},
                                        {server->AppBase(0), server->AppBase(1)});
    });
    engine->SetTransport(std::make_shared<eng::CurlTransport>());
    eng::Natives::Clear();
    eng::Natives::Set<eng::IdentityService>(std::make_shared<eng::ScriptedIdentityService>());
    engine->world().LoadSceneNow("GuestSignInServerTest");
    engine->Step();
  }
  // Looked up on each call, because StartClient replaces the engine and its scene.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  bool MainShown() { return engine->world().FindPath("Canvas/Main")->activeSelf(); }
  // The user the server sees behind the client's current guest access token.
  std::string GuestUserOfAccessToken() {
    // Puts the token into a request and lets the server's own check name the caller. An empty
    // result means that the token was not accepted or that it belongs to a user who is no guest.
    sheep::server::Request request;
    request.form = {{road::kFieldGuestToken, account().guestAccessToken}};
    auto caller = sheep::server::VerifyRequestCaller(server->state(), request);
    return caller && caller->guest ? caller->user_id : std::string();
  }

  // Belongs to the fixture and not to the client, so it keeps its users while the client restarts.
  LocalServerFixture server;
};

TEST_F(GuestSignInServerTest, ANewPlayerBecomesAGuestAndStaysOneAfterARestart) {
  ASSERT_FALSE(MainShown());
  account().StartGuestSignIn();
  ASSERT_TRUE(engine->RunUntil([&] { return data().was_signed_in; }, 30));
  EXPECT_TRUE(account().guest_signed_in);
  EXPECT_TRUE(data().was_signed_in_as_guest);
  EXPECT_TRUE(MainShown());
  ASSERT_EQ(sheep::server::UserCount(server->state()), 1u);
  std::string guest = GuestUserOfAccessToken();
  ASSERT_FALSE(guest.empty());
  EXPECT_TRUE(sheep::server::IsGuestUser(server->state(), guest));
  // Copied, because the component that holds the token goes away with the old engine.
  std::string firstAccessToken = account().guestAccessToken;

  engine->SetFocus(false);  // the app goes to the background: the hub saves
  StartClient();
  EXPECT_TRUE(MainShown()) << "the saved sign-in shows the main panels at start";
  // The panels above came from the saved flags alone; guest_signed_in needs a renewal in this run,
  // so it takes a moment longer.
  ASSERT_TRUE(engine->RunUntil([&] { return account().guest_signed_in; }, 30));
  EXPECT_TRUE(data().was_signed_in_as_guest);
  EXPECT_NE(account().guestAccessToken, firstAccessToken) << "a new run renews the access token";
  // The access token is a new one, but it must still lead to the same user on the server.
  EXPECT_EQ(GuestUserOfAccessToken(), guest);
  EXPECT_EQ(sheep::server::UserCount(server->state()), 1u) << "no second guest account";
}

}  // namespace

/*
 * Checks how the account script reports a push token and looks up the player's country, first with
 * scripted network replies and then against a local HTTP server. The scripted tests load a scene
 * with a hub and an account, fill the player data with a signed-in guest, queue replies and
 * advance the engine until the work has ended. What was stored is read from the player data, what
 * was posted from the transport's list of sent requests, and what was said from a log capture. A
 * new transport starts without rules, so replies are queued after it is created and before the
 * engine runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/native/device_info.h"
#include "engine/native/natives.h"
#include "engine/native/push_messaging.h"
#include "engine/net/curl_transport.h"
#include "engine/runtime/clock.h"
#include "engine/scene/world.h"
#include "protocol/account_info.h"
#include "server/account_info_routes.h"
#include "server/app_routes.h"
#include "server/road_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "support/scripted_transport.h"

using namespace sheep;
using nlohmann::json;
using testing_support::FieldOf;

namespace {

namespace info = protocol::account_info;

constexpr const char* A = "https://a.test";
constexpr const char* App1 = "https://app1.test";

// The two ids differ ("w-u1" and "u1"), so using one in place of the other shows up in a test.
// Country 0 stands for a country not yet set.
GetUserResultObject User(const std::string& id, int country = 0) {
  GetUserResultObject user;
  user.uid = "w-" + id;
  user.user_id = id;
  user.country_id = country;
  return user;
}

// SetUp registers the scene once; Fresh loads it anew, and the table tests call Fresh for each
// case so that no state passes from one case to the next.
class PushAndCountryTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    eng::World::RegisterScene("PushAndCountryTest", [](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, {A, "https://b.test"}, {App1, "https://app2.test"});
    });
    Fresh();
  }
  // Natives are set through static calls, not on the engine, so a region set by one test is
  // cleared here before the next one.
  void TearDown() override { eng::Natives::Clear(); }

  // A new run of a signed-in guest whose user and app-user records exist.
  void Fresh() {
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("PushAndCountryTest");
    engine->Step();
    // Pinned after the load because the choice of server at creation depends on random draws.
    account().websiteurl = A;
    account().appserverurl = App1;
    // Replacing the whole record also forgets the last sent token and the flag of an earlier
    // country lookup. It has to come before the sign-in, which writes into the same record.
    data() = PlayerData();
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user = User("u1");
    data().appUser = AppUserObject{};
  }
  void SetRegion(const std::string& region) {
    eng::DeviceInfo device;
    device.region = region;
    eng::Natives::Set<eng::DeviceInfoProvider>(std::make_shared<eng::ScriptedDeviceInfo>(device));
  }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  // Matches the end of the address, so attempts on either server are found. Each attempt is an
  // entry of its own, retries included.
  std::vector<eng::ScriptedTransport::SentRequest> Sent(const std::string& path) const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (auto& r : net->sent())
      if (r.url.ends_with(path)) out.push_back(r);
    return out;
  }
  // Logical requests: attempts of one request share its id.
  size_t Requests(const std::string& path) const {
    std::set<std::string> ids;
    // A form without the field yields one shared placeholder, so requests that lack an id would
    // count as one together.
    for (auto& r : Sent(path)) ids.insert(FieldOf(r.form, road::kFieldRequestId));
    return ids.size();
  }
  // Gives the routine at most 60 seconds of engine time, so a lookup that hangs fails the test
  // instead of blocking it.
  void RunLookup() {
    eng::RoutineHandle h = account().StartRoutine(account().CountryLookupOnceRoutine(), "lookup");
    ASSERT_TRUE(engine->RunUntil([&] { return !h.Running(); }, 60));
  }

  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(PushAndCountryTest, ATokenIsSentUntilTheServerTookItAndNeverLogged) {
  const std::string refused = json{{"errors", {{"code", "nope"}}}}.dump();
  struct Case {
    const char* name;
    std::vector<std::string> tokens;
    bool together;  // the next token comes before the first send ended
    long status;
    std::string body;
    // Counts distinct request ids, not attempts.
    size_t requests;
    // The token remembered as sent; nullopt means that nothing was remembered, so the same token
    // may be sent again.
    std::optional<std::string> kept;
  } cases[] = {
      {"the same token twice after a successful send", {"push-secret-1", "push-secret-1"}, false, 200,
       R"({"result":"success"})", 1, "push-secret-1"},
      {"the same token twice while the first is on its way", {"push-secret-1", "push-secret-1"}, true, 200,
       R"({"result":"success"})", 1, "push-secret-1"},
      {"an empty token", {""}, false, 200, R"({"result":"success"})", 0, std::nullopt},
      {"a refused token is sent again with the next notification", {"push-secret-1", "push-secret-1"}, false, 400,
       refused, 2, std::nullopt},
      {"a new token", {"push-secret-1", "push-secret-2"}, false, 200, R"({"result":"success"})", 2, "push-secret-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    net->On("POST", std::string("*") + info::kPushTokenPath).Reply(c.status, c.body);
    eng::LogCapture log;
    for (const std::string& token : c.tokens) {
      account().OnCloudMessagingTokenReceived(token);
      // Without this pause the second token arrives before the engine has moved at all, so the
      // first send cannot have been answered yet.
      if (!c.together) engine->RunFor(15);
    }
    // Lets the last send finish, and leaves time for a surplus request to appear before the count
    // is taken.
    engine->RunFor(15);
    EXPECT_EQ(Requests(info::kPushTokenPath), c.requests);
    EXPECT_EQ(data().last_sent_firebase_cloud_messaging_token, c.kept);
    // With the empty token there is nothing to loop over; that case rests on the request count of
    // 0 above.
    for (const auto& r : Sent(info::kPushTokenPath)) {
      EXPECT_EQ(FieldOf(r.form, info::kFieldTokenType), info::kPushTokenTypeValue);
      EXPECT_EQ(FieldOf(r.form, road::kFieldAppId), hub().appid);
      EXPECT_EQ(FieldOf(r.form, road::kFieldAppVisibility), hub().app_visibility_code);
      EXPECT_TRUE(FieldOf(r.form, info::kFieldPushToken).starts_with("push-secret-"));
    }
    // The common beginning of both tokens is searched for, so one check covers them both.
    EXPECT_FALSE(log.Contains("push-secret")) << log.All();
    // Works in both directions: the notice must appear for the 400 and must be missing for the 200
    // cases, including the empty token that was not sent.
    EXPECT_EQ(log.Contains("push token not accepted"), c.status != 200);
  }
}

TEST_F(PushAndCountryTest, TheCountryIsAskedForOncePerPlayerDataAndOnlyAWholeNumberIsStored) {
  // The id is pasted in as raw JSON, so a case can choose its type: 840 gives a number, 12.5 a
  // fraction, and a text brings its own quotes.
  auto country = [](const std::string& id) { return R"({"country":{"id":)" + id + "}}"; };
  struct Case {
    const char* name;
    int country;
    bool triedBefore;
    const char* region;
    long status;
    std::string body;
    const char* asked;  // the region sent; null: no request
    int stored;
  } cases[] = {
      {"a country already set", 276, false, "US", 200, country("840"), nullptr, 276},
      {"a second start of the same player data", 0, true, "US", 200, country("840"), nullptr, 0},
      {"a country found", 0, false, "US", 200, country("840"), "US", 840},
      {"a lower-case region", 0, false, "de", 200, country("276"), "DE", 276},
      {"a text", 0, false, "US", 200, country(R"("abc")"), "US", 0},
      {"a fraction", 0, false, "US", 200, country("12.5"), "US", 0},
      {"a negative number", 0, false, "US", 200, country("-4"), "US", 0},
      {"past 32 bits", 0, false, "US", 200, country("4294967296"), "US", 0},
      {"an empty text", 0, false, "US", 200, country(R"("")"), "US", 0},
      {"a refusal", 0, false, "US", 404, json{{"errors", {{"code", info::kCodeUnknownCountry}}}}.dump(), "US", 0},
      {"no region", 0, false, "", 200, country("840"), nullptr, 0},
      {"a region that is no country code", 0, false, "419", 200, country("840"), nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetRegion(c.region);
    data().user = User("u1", c.country);
    // Set after Fresh, which would otherwise reset the flag to its default.
    data().everTriedGettingUserCountry = c.triedBefore;
    // Queued even where no request is expected, so a lookup that wrongly asks gets an answer and
    // fails on the count below.
    net->On("POST", std::string("*") + info::kCountryPath).Reply(c.status, c.body);
    RunLookup();
    auto sent = Sent(info::kCountryPath);
    // Counts attempts rather than ids, so the 404 case also shows that a refusal is not tried
    // again on the second server.
    ASSERT_EQ(sent.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(FieldOf(sent[0].form, info::kFieldRegion), c.asked);
    }
    EXPECT_EQ(data().user->country_id, c.stored);
    // A lookup that starts with country 0 uses up its one try whatever comes of it, even without a
    // usable region. With 276 already set the flag stays false, because no try was needed.
    EXPECT_EQ(data().everTriedGettingUserCountry, c.triedBefore || c.country == 0);
  }
}

TEST_F(PushAndCountryTest, TheLookupWaitsForTheUserRecord) {
  data().user.reset();
  net->On("POST", std::string("*") + info::kCountryPath).Reply(200, R"({"country":{"id":840}})");
  eng::RoutineHandle h = account().StartRoutine(account().CountryLookupOnceRoutine(), "lookup");
  // Waiting must neither end the routine nor use up the one try: after 30 seconds nothing has been
  // posted and the flag is still false.
  engine->RunFor(30);
  EXPECT_TRUE(h.Running());
  EXPECT_TRUE(Sent(info::kCountryPath).empty());
  EXPECT_FALSE(data().everTriedGettingUserCountry);

  data().user = User("u1");
  ASSERT_TRUE(engine->RunUntil([&] { return !h.Running(); }, 30));
  EXPECT_EQ(data().user->country_id, 840);
}

// The account's own start: push handlers on the registered client, the names
// shown, the lookup launched.
class AccountStartWiringTest : public testing_support::EngineTest {
 protected:
  void TearDown() override { eng::Natives::Clear(); }
  // Natives and transport must be in place before the call, because the account registers its push
  // handlers and sends its first requests during its start. The player data is filled between the
  // load and the step, so the start steps already find a signed-in guest.
  void Launch() {
    eng::World::RegisterScene("PushStartupTest", [](eng::SceneBuilder& b) {
      testing_support::BuildSignInScene(b, {A, "https://b.test"}, {App1, "https://app2.test"});
      auto& account = *b.world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
      // Attached while the scene is built, so the text exists when the start writes the user id
      // into it.
      account.settingsPanelUserIDText = &b.Ui("UserId").Add<eng::ui::Text>();
    });
    engine->world().LoadSceneNow("PushStartupTest");
    auto& hub = *engine->world().FindRoot("Hub")->Get<MainScript>();
    auto& account = *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
    PlayerData& data = hub.GetPlayerData();
    testing_support::SignInGuestWithFreshToken(data, account);
    data.user = User("u1");
    data.appUser = AppUserObject{};
    engine->Step();  // the start steps
    account.websiteurl = A;
  }
  PlayerData& data() { return engine->world().FindRoot("Hub")->Get<MainScript>()->GetPlayerData(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
};

TEST_F(AccountStartWiringTest, TokensAndMessagesFromThePlatformThreadReachTheAccountOnTheMainThread) {
  eng::Natives::Clear();
  auto push = std::make_shared<eng::ScriptedPushMessaging>();
  eng::Natives::Set<eng::PushMessaging>(push);
  auto net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
  net->On("POST", std::string("*") + info::kPushTokenPath).Reply(200, R"({"result":"success"})");
  net->On("POST", std::string("*") + info::kCountryPath).Reply(200, R"({"country":{"id":840}})");
  // Rules are tried in the order they were added, so the catch-all comes last. It answers whatever
  // else a starting account asks for.
  net->On("*", "*").Reply(404, "");
  engine->SetTransport(net);
  eng::LogCapture log;
  Launch();

  // The join ends the foreign thread before the engine moves on, so the token has been handed over
  // but not yet worked on by the main thread.
  std::thread platform([&] { push->ReceiveToken("push-secret-9"); });
  platform.join();
  ASSERT_TRUE(engine->RunUntil([&] { return data().last_sent_firebase_cloud_messaging_token.has_value(); }, 30));
  EXPECT_EQ(*data().last_sent_firebase_cloud_messaging_token, "push-secret-9");
  // Nobody starts the lookup by hand here; the country can arrive only if the account's start
  // launched it.
  ASSERT_TRUE(engine->RunUntil([&] { return data().user && data().user->country_id == 840; }, 30));

  std::thread later([&] { push->ReceiveMessage({"farm", "Your flock", "The sheep miss you"}); });
  later.join();
  // The message has arrived on the other thread, yet no step has run, so no banner may exist. The
  // single step that follows must be enough to show it.
  EXPECT_FALSE(log.Contains("push message banner shown"));
  engine->Step();
  EXPECT_TRUE(log.Contains("push message from farm: Your flock / The sheep miss you"));
  EXPECT_TRUE(log.Contains("push message banner shown"));
  EXPECT_FALSE(log.Contains("push-secret-9"));

  // A new scene's account takes over the client; the old handlers are gone.
  Launch();
  // A handler left behind by the first account would make this count 2, and a token would then be
  // handled twice.
  EXPECT_EQ(push->tokenReceived.RuntimeCount(), 1u);
  EXPECT_EQ(push->messageReceived.RuntimeCount(), 1u);
}

TEST_F(AccountStartWiringTest, TheNamesAreShownAtStartAndAfterEveryUserCheck) {
  eng::Natives::Clear();
  auto net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
  // With an empty 404 for every request, the ids shown can come only from the player data written
  // by the test.
  net->On("*", "*").Reply(404, "");
  engine->SetTransport(net);
  Launch();
  auto userId = [this] { return engine->world().FindRoot("UserId")->Get<eng::ui::Text>()->text(); };
  EXPECT_EQ(userId(), "User ID: u1");
  data().user = User("u2");
  // The text does not follow the record by itself; this call is what writes the new id.
  account().OnWebsiteUserReCheck();
  EXPECT_EQ(userId(), "User ID: u2");
}

// Both reports against the local server over loopback.
class PushAndCountryLoopbackTest : public testing_support::EngineTest {};

TEST_F(PushAndCountryLoopbackTest, TheServerKeepsTheTokenAndTheCountryOutlastsTheNextUserCheck) {
  eng::LogCapture log;
  // Real sockets need real time, so the engine is restarted on the system clock. The transport is
  // set afterwards, on the restarted engine.
  Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
  engine->SetTransport(std::make_shared<eng::CurlTransport>());
  eng::Natives::Clear();
  eng::DeviceInfo device;
  device.region = "DE";
  eng::Natives::Set<eng::DeviceInfoProvider>(std::make_shared<eng::ScriptedDeviceInfo>(device));
  LocalServerFixture server;
  auto gate = server::RegisterRoadRoutes(server.server());
  server::RegisterAppRoutes(server.server(), gate);
  server::RegisterAccountInfoRoutes(server.server(), gate);
  server::AddGuest(server->state(), "refresh-secret-9", "u9");
  // The builder refers to the server fixture by reference, so the scene may be loaded only while
  // that fixture lives.
  eng::World::RegisterScene("PushAndCountryLoopback", [&](eng::SceneBuilder& b) {
    testing_support::BuildManualAccountScene(b, {server->WebsiteBase(0), server->WebsiteBase(1)},
                                             {server->AppBase(0), server->AppBase(1)});
  });
  engine->world().LoadSceneNow("PushAndCountryLoopback");
  engine->Frame();
  auto& hub = *engine->world().FindRoot("Hub")->Get<MainScript>();
  auto& account = *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
  PlayerData& data = hub.GetPlayerData();
  data.was_signed_in_as_guest = true;
  // Only the refresh token is given; the user check has to obtain an access token and the user
  // records with it.
  data.guestRefreshToken = "refresh-secret-9";
  // Succeeds once the routine has ended and the app user is there. On the second use that record
  // already exists, so the wait is for the routine alone.
  auto check = [&] {
    eng::RoutineHandle h = account.StartRoutine(account.StartUserCheck(true), "check");
    return engine->RunUntil([&] { return !h.Running() && data.appUser.has_value(); }, 30);
  };
  ASSERT_TRUE(check()) << log.All();

  account.OnCloudMessagingTokenReceived("push-secret-9");
  ASSERT_TRUE(engine->RunUntil([&] { return data.last_sent_firebase_cloud_messaging_token.has_value(); }, 30))
      << log.All();
  // Asks the server's state, since the client's own note shows only that it believes the token was
  // taken.
  EXPECT_TRUE(server::PushTokenKept(server->state(), "u9", "push-secret-9"));

  eng::RoutineHandle lookup = account.StartRoutine(account.CountryLookupOnceRoutine(), "lookup");
  ASSERT_TRUE(engine->RunUntil([&] { return !lookup.Running(); }, 30));
  EXPECT_EQ(data.user->country_id, 276);
  ASSERT_TRUE(check());
  // Read again after a second user check, so a country that the check overwrote would be noticed.
  EXPECT_EQ(data.user->country_id, 276);
  EXPECT_FALSE(log.Contains("push-secret-9"));
}

}  // namespace

/*
 * Exercises the call that carries the account script's requests to the website and app servers:
 * which server is tried, when it moves on, how answers are classified and what is kept for a later
 * retry. A call runs as an engine task that writes into a shared outcome, while the test advances
 * the engine until the outcome is done. The result is then compared with the posts the transport
 * recorded and with the state of the account and the player data. Connection flags, the current
 * server and the stored requests outlast a call, so table tests reset what would affect the next
 * case. A last test uses real sockets and searches the logs for secrets.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "support/scripted_identity_service.h"
#include "engine/native/natives.h"
#include "engine/net/curl_transport.h"
#include "support/scripted_transport.h"
#include "engine/runtime/clock.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "server/road_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"

using namespace sheep;
using testing_support::EngineTest;
using testing_support::FieldOf;
using Kind = ApiCallErrorType;

namespace {

constexpr const char* A = "https://a.test";
constexpr const char* B = "https://b.test";
constexpr const char* App1 = "https://app1.test";
constexpr const char* App2 = "https://app2.test";
// Lives for the whole run, so options that refer to it stay valid while a call is suspended.
constexpr const char* kExempt[] = {"exempt_code"};

// Shared between the task and the test, so it stays alive even if the test stops waiting before
// the call has ended.
struct Outcome {
  ModularApiCallResult r;
  bool done = false;
};

// The strings, form and options are taken by value because a coroutine keeps its parameters in its
// own frame; references to the caller's temporaries would dangle after the first suspension. The
// account is a plain pointer and must outlive the call.
eng::Task<> RunCall(UserBaseFunctionsScript* account, std::shared_ptr<Outcome> out, std::string type, std::string path,
                FormFields form, ModularApiCallOptions o) {
  out->r = co_await account->ModularApiCall(type, path, form, o);
  // Set last, so whoever sees done also sees the complete result.
  out->done = true;
}

// FieldOf reports a missing field with a marker text, so a field that is present but empty still
// counts as present.
bool HasField(const eng::NameValues& form, const std::string& name) { return FieldOf(form, name) != "<absent>"; }

void BuildScene(const std::string& name, std::vector<std::string> websites, std::vector<std::string> apps) {
  // The lists are captured by copy because the builder runs at each load, long after this function
  // has returned.
  eng::World::RegisterScene(name, [websites, apps](eng::SceneBuilder& b) {
    auto& hub = b.Add<MainScript>(b.Object("Hub"));
    auto& account = AddManager(b.Object("Account"), hub, &MainScript::userBaseScript);
    hub.websiteserverurl_array_predifined_live = websites;
    // Disabled: its creation step runs, its start-up routines (user check, polls,
    // first call) do not; the road works without them.
    account.SetEnabled(false);
    hub.appserverurl_array_predifined_live = apps;
  });
}

// Starts each test on the first website and app server with a guest whose calls need no sign-in
// traffic, so the posts recorded are those of the call under test.
class RoadTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    BuildScene("RoadTest", {A, B}, {App1, App2});
    UseNewTransport();
    engine->world().LoadSceneNow("RoadTest");
    engine->Step();
    // Creation picks the servers by random draws; pinning them makes the expected order of
    // addresses certain.
    account().websiteurl = A;
    account().appserverurl = App1;
    SignedInGuest();
  }
  void TearDown() override { eng::Natives::Clear(); }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }

  // Also used between table cases: a new transport drops the old rules and starts an empty list of
  // posts.
  void UseNewTransport() {
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
  }
  // A guest with a fresh access token and both user records.
  void SignedInGuest() {
    testing_support::SignInGuestWithFreshToken(data(), account());
    GetUserResultObject user;
    // The call needs a user id and refuses to send without one, so an empty record would not do.
    user.user_id = "u1";
    data().user = user;
    data().appUser = AppUserObject{};
  }
  // Returns without advancing the engine, so several calls can be under way at once; the test has
  // to step the engine for them to finish.
  std::shared_ptr<Outcome> Start(std::string type, std::string path, FormFields form = {},
                                 ModularApiCallOptions o = {}) {
    auto out = std::make_shared<Outcome>();
    eng::Spawn(RunCall(&account(), out, std::move(type), std::move(path), std::move(form), std::move(o)), "call");
    return out;
  }
  ModularApiCallResult Call(std::string type, std::string path, FormFields form = {},
                            ModularApiCallOptions o = {}) {
    auto out = Start(std::move(type), std::move(path), std::move(form), std::move(o));
    // 120 seconds leave room for the longest case, four attempts of ten seconds each. If time runs
    // out, the failure is recorded and an unfinished result is returned.
    EXPECT_TRUE(engine->RunUntil([&] { return out->done; }, 120));
    return out->r;
  }

  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(RoadTest, TimeOutsGiveFourPostsTenSecondsApartRotatingAThenB) {
  // Eight hanging posts are used up by two calls of four attempts each; the ninth post, made by
  // the third call, gets the answer.
  net->On("POST", "*").Hang().Times(8);
  net->On("POST", "*").Reply(200, R"({"ok":true})");
  eng::LogCapture log;
  double start = clock->RealNow();
  ModularApiCallResult r = Call(UserBaseFunctionsScript::ServerTypeWebsite, "/farm/save", {{"score", "5"}}, {.auto_add_to_failed_requests = true});

  auto sent = net->sent();
  ASSERT_EQ(sent.size(), 4u);
  const char* expected[] = {A, B, A, B};
  std::string requestId = FieldOf(sent[0].form, road::kFieldRequestId);
  EXPECT_EQ(requestId.size(), 32u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sent[i].url, std::string(expected[i]) + "/farm/save") << i;
    // The posts are due at 0, 10, 20 and 30 seconds after the start, as each attempt waits out its
    // ten seconds before the next begins.
    EXPECT_NEAR(sent[i].time - start, 10.0 * i, 0.1) << i;
    EXPECT_EQ(FieldOf(sent[i].form, road::kFieldRequestId), requestId) << "one id across the attempts";
  }
  EXPECT_EQ(r.apiCallErrorType, Kind::ConnectionIssues);
  EXPECT_FALSE(r.result);
  EXPECT_TRUE(r.auto_sent_to_failed_requests);

  // Stored with the caller's fields and the request id, without tokens, user id or app fields.
  ASSERT_EQ(data().failedServerRequests.size(), 1u);
  const FailedServerRequest& stored = data().failedServerRequests[0];
  EXPECT_EQ(stored.server_type, UserBaseFunctionsScript::ServerTypeWebsite);
  EXPECT_EQ(stored.api_url, "/farm/save");
  // Compares the whole map, so a token, user id or app field left in the stored form would fail
  // here. The request id is kept so that a later retry can be recognised as the same request.
  EXPECT_EQ(stored.form_serialized, (FormFields{{"score", "5"}, {road::kFieldRequestId, requestId}}));
  EXPECT_EQ(stored.lastTryTime, eng::DateTime::Min());
  EXPECT_FALSE(stored.inTry);

  // The connection feedback comes once until a call of that kind works again.
  EXPECT_TRUE(account().connectionErrorShown);
  // Uses up the remaining four hanging posts. It fails as well, but must not add a second feedback
  // line.
  Call(UserBaseFunctionsScript::ServerTypeWebsite, "/farm/save");
  auto count = [&](const std::string& text) {
    int n = 0;
    // Adds 0 or 1 for each line, so lines are counted and not occurrences within a line.
    for (const auto& line : log.Lines()) n += line.text.find(text) != std::string::npos;
    return n;
  };
  EXPECT_EQ(count("finding out why"), 1);
  // The first answered call resets the feedback, so the next loss of connection can be shown
  // again.
  ModularApiCallResult ok = Call(UserBaseFunctionsScript::ServerTypeWebsite, "/farm/save");
  EXPECT_EQ(ok.apiCallErrorType, Kind::Null);
  EXPECT_TRUE(account().websiteApiConnectionsWorking);
  EXPECT_FALSE(account().connectionErrorShown);
}

TEST_F(RoadTest, ARefusalMovesToTheNextServerAtOnce) {
  // The two default types stay on their own server for the retry. The any type draws from the
  // website and app lists joined together: 0.0 gives A and then B, while 1.0 gives the last entry,
  // App2, and the retry starts over at A. An unknown type is sent to A both times.
  struct Case {
    const char* type;
    std::vector<double> draws;  // for the any type's index
    const char* first;
    const char* second;
  } cases[] = {
      {UserBaseFunctionsScript::ServerTypeWebsite, {}, A, B},
      {UserBaseFunctionsScript::ServerTypeAppServer, {}, App1, App2},
      {UserBaseFunctionsScript::ServerTypeWebsiteDefault1, {}, A, A},
      {UserBaseFunctionsScript::ServerTypeWebsiteDefault2, {}, B, B},
      {UserBaseFunctionsScript::ServerTypeAny, {0.0}, A, B},
      {UserBaseFunctionsScript::ServerTypeAny, {1.0}, App2, A},  // wraps round the joined list
      {"elsewhere", {}, A, A},
  };
  for (const auto& c : cases) {
    UseNewTransport();
    // One refusal and then an answer, so a call that moves on correctly makes exactly two posts.
    net->On("POST", "*").Fail("refused").Times(1);
    net->On("POST", "*").Reply(200, R"({"ok":true})");
    // The previous case may have rotated these to the second server.
    account().websiteurl = A;
    account().appserverurl = App1;
    if (!c.draws.empty()) eng::GameRandom().Script(c.draws);
    engine->RunFor(1);  // past the rotation guard of the previous case
    ModularApiCallResult r = Call(c.type, "/p");
    auto sent = net->sent();
    ASSERT_EQ(sent.size(), 2u) << c.type;
    EXPECT_EQ(sent[0].url, std::string(c.first) + "/p") << c.type;
    EXPECT_EQ(sent[1].url, std::string(c.second) + "/p") << c.type;
    // A refused connection is known at once, so the retry does not wait for the ten seconds that a
    // time-out takes.
    EXPECT_LT(sent[1].time - sent[0].time, 0.1) << c.type;
    EXPECT_EQ(r.apiCallErrorType, Kind::Null) << c.type;
  }
}

TEST_F(RoadTest, OutcomesAreClassifiedStoredAndBanneredAsAsked) {
  // A 400 is the caller's fault only if the body names an error code: "{}" counts as a server
  // problem and is stored, while "name_taken" is a bad request and is not, since sending it again
  // would bring the same refusal.
  struct Case {
    long status;
    std::string body;
    bool banners;
    Kind kind;
    // Means that a usable answer came, not that the request succeeded: it is true for the 500, 503
    // and 400 cases and false for the 404 and for an empty 200.
    bool result;
    bool serverError;
    // Filled from the body whatever the status: a 200 that carries an error code keeps kind Null,
    // so callers have to look at the code as well.
    std::string code;
    bool stored;
    const char* banner;  // the banner line expected, or null for none
  } cases[] = {
      {200, R"({"x":1})", true, Kind::Null, true, false, "", false, nullptr},
      {200, R"({"errors":{"code":"name_taken"}})", true, Kind::Null, true, false, "name_taken", false, nullptr},
      {200, "", true, Kind::ConnectionIssues, false, false, "", true, nullptr},
      {404, "", true, Kind::ConnectionIssues, false, true, "", true, nullptr},
      {500, "Internal Server Error", true, Kind::InternalServerProblems, true, true, "", true, "server-problem banner"},
      {500, "Internal Server Error", false, Kind::InternalServerProblems, true, true, "", true, nullptr},
      {503, R"({"errors":{"code":"database_error","message":"down"}})", true, Kind::InternalServerProblems, true, true,
       "database_error", true, "server-problem banner"},
      {400, "{}", true, Kind::InternalServerProblems, true, true, "", true, "server-problem banner"},
      {400, R"({"errors":{"code":"name_taken","message":"Taken"}})", true, Kind::BadRequest, true, true, "name_taken",
       false, "bad-request banner"},
      {400, R"({"errors":{"code":"exempt_code","message":"Fine"}})", true, Kind::BadRequest, true, true,
       "exempt_code", false, nullptr},
  };
  for (const auto& c : cases) {
    std::string label = std::to_string(c.status) + " " + c.body + (c.banners ? "" : " (no banners)");
    UseNewTransport();
    net->On("POST", "*").Reply(c.status, c.body);
    // Connection feedback is given once until it is reset, so a flag left by an earlier case would
    // change what this one does.
    account().connectionErrorShown = false;
    account().appserverApiConnectionsWorking = true;  // so no stored retry joins in
    data().failedServerRequests.clear();
    eng::LogCapture log;
    // The exemption list affects the banner alone; the exempt code is still reported as a bad
    // request.
    ModularApiCallResult r = Call(UserBaseFunctionsScript::ServerTypeAppServer, "/p", {},
                                  {.auto_add_to_failed_requests = true,
                                   .show_internal_and_request_errors = c.banners,
                                   .show_internal_and_request_errors_exemptions = kExempt});
    EXPECT_EQ(r.apiCallErrorType, c.kind) << label;
    EXPECT_EQ(r.result, c.result) << label;
    EXPECT_EQ(r.result_str, c.body) << label;
    EXPECT_EQ(r.server_returned_error, c.serverError) << label;
    EXPECT_EQ(r.server_error_code, c.code) << label;
    EXPECT_TRUE(r.auto_error.empty()) << label;
    EXPECT_EQ(r.auto_sent_to_failed_requests, c.stored) << label;
    EXPECT_EQ(data().failedServerRequests.size(), c.stored ? 1u : 0u) << label;
    EXPECT_EQ(net->sent().size(), 1u) << label;  // an answer, even an empty one, ends the attempts
    // All three banner names are tried in each case, so a wrong banner is caught as well as a
    // missing one. The null test comes first because a string must not be built from a null
    // pointer.
    for (const char* banner : {"server-problem banner", "bad-request banner", "servers-unavailable banner"})
      EXPECT_EQ(log.Contains(banner), c.banner && std::string(c.banner) == banner) << label << ": " << banner;
    // Follows the result and not the status: after a 500 the connection still counts as working,
    // after an empty 200 it does not.
    EXPECT_EQ(account().appserverApiConnectionsWorking, c.result) << label;
  }
  EXPECT_EQ(UserBaseFunctionsScript::BadRequestMessage("Taken", "name_taken"), "Taken (code: name_taken)");
  // Without a message the code stands alone, with no space before it.
  EXPECT_EQ(UserBaseFunctionsScript::BadRequestMessage("", "name_taken"), "(code: name_taken)");
}

TEST_F(RoadTest, TheDuplicateRuleWhileUserDataIsAwaited) {
  // The delay of one second keeps the first call in flight long enough for the third to meet it.
  net->On("POST", "*").Reply(200, R"({"ok":true})").After(1);
  data().user.reset();
  data().appUser.reset();
  // The first option makes a call wait for the records; the second makes it give up at once if the
  // same call is already under way.
  ModularApiCallOptions dup{.wait_if_no_user_data = true, .auto_reject_if_already_waiting_user_data = true};
  auto type = UserBaseFunctionsScript::ServerTypeAppServer;

  auto first = Start(type, "/farm/fetch", {}, dup);
  engine->Step(3);
  EXPECT_FALSE(first->done);
  auto second = Start(type, "/farm/fetch", {}, dup);
  auto otherPath = Start(type, "/farm/other", {}, dup);  // another key: waits too
  engine->Step();
  ASSERT_TRUE(second->done);
  EXPECT_FALSE(second->r.result);
  EXPECT_EQ(second->r.auto_error, road::kAutoErrorAlreadyWaiting);
  // A rejected duplicate keeps kind Null, so a caller that checks the kind alone would miss it;
  // auto_error is what tells.
  EXPECT_EQ(second->r.apiCallErrorType, Kind::Null);
  EXPECT_FALSE(otherPath->done);
  EXPECT_TRUE(net->sent().empty());

  GetUserResultObject user;
  user.user_id = "u1";
  data().user = user;
  // With the user record alone the calls must go on waiting.
  engine->Step(3);
  EXPECT_TRUE(net->sent().empty()) << "both records are needed";
  data().appUser = AppUserObject{};
  // The app user was the last thing lacking, so both waiting calls are posted; the rejected one
  // leaves no post.
  ASSERT_TRUE(engine->RunUntil([&] { return net->sent().size() == 2; }, 5));

  // The first is still in flight: the same call is refused even with the records there.
  auto third = Start(type, "/farm/fetch", {}, dup);
  engine->Step();
  ASSERT_TRUE(third->done);
  EXPECT_EQ(third->r.auto_error, road::kAutoErrorAlreadyWaiting);

  ASSERT_TRUE(engine->RunUntil([&] { return first->done && otherPath->done; }, 5));
  EXPECT_EQ(first->r.apiCallErrorType, Kind::Null);
  EXPECT_TRUE(first->r.result);
  // The key is held from the start of the wait until the answer. If it were not removed, the
  // fourth call below would be rejected as a duplicate.
  EXPECT_TRUE(account().waitingForUserDataKeys.empty());
  ModularApiCallResult fourth = Call(type, "/farm/fetch", {}, dup);
  EXPECT_TRUE(fourth.result);
  // Two posts from the waiting calls and one from the fourth.
  EXPECT_EQ(net->sent().size(), 3u);
}

TEST_F(RoadTest, CallsThatAreNotSent) {
  // An answer is ready, so a missing post means that the call itself held back.
  net->On("POST", "*").Reply(200, R"({"ok":true})");

  // A user record without a user id: nothing posted; stored without the identity token.
  account().user_signed_in = true;
  // A ready token is set on purpose, to show that it does not end up in the stored form.
  account().firebase_idToken = "identity-token-secret";
  account().idToken_ready = true;
  // The record stays and only its id is emptied, so this is the missing-id case and not the one
  // that waits for user data.
  data().user->user_id.clear();
  ModularApiCallResult r = Call(UserBaseFunctionsScript::ServerTypeAppServer, "/p", {{"a", "1"}}, {.auto_add_to_failed_requests = true});
  // Unlike the rejected duplicate, a call without a user id does get its own kind.
  EXPECT_EQ(r.apiCallErrorType, Kind::AutoError);
  EXPECT_EQ(r.auto_error, road::kAutoErrorNoUserId);
  EXPECT_TRUE(r.auto_sent_to_failed_requests);
  EXPECT_TRUE(net->sent().empty());
  ASSERT_EQ(data().failedServerRequests.size(), 1u);
  EXPECT_FALSE(data().failedServerRequests[0].form_serialized.contains(road::kFieldIdentityToken));
  EXPECT_FALSE(data().failedServerRequests[0].form_serialized.contains(road::kFieldGuestToken));
  EXPECT_EQ(data().failedServerRequests[0].form_serialized.at("a"), "1");

  // Without authentication: a caller's stale token fields are dropped, no user id is added.
  ModularApiCallResult open = Call(UserBaseFunctionsScript::ServerTypeWebsite, "/open",
                                   {{road::kFieldIdentityToken, "stale"}, {road::kFieldGuestToken, "stale2"}, {"q", "x"}},
                                   {.without_auth = true});
  EXPECT_EQ(open.apiCallErrorType, Kind::Null);
  auto sent = net->sent();
  // One post in total, so the request stored above was not sent along with this one.
  ASSERT_EQ(sent.size(), 1u);
  const auto& form = sent[0].form;
  EXPECT_FALSE(HasField(form, road::kFieldIdentityToken));
  EXPECT_FALSE(HasField(form, road::kFieldGuestToken));
  EXPECT_FALSE(HasField(form, road::kFieldUserId));
  EXPECT_EQ(FieldOf(form, "q"), "x");
  // The app fields belong to open calls too; only the identity of the user is left out.
  EXPECT_EQ(FieldOf(form, road::kFieldAppId), hub().appid);
}

TEST_F(RoadTest, EmptyServerListsAreConnectionIssuesNotACrash) {
  // A good answer is waiting, so the connection issues below can come only from the empty lists.
  net->On("POST", "*").Reply(200, R"({"ok":true})");
  account().websiteurl_array.clear();
  account().appserverurl_array.clear();
  // The default list and the current addresses are emptied as well, so that no server type has an
  // address left to fall back on.
  account().websiteurl_array_default.clear();
  account().websiteurl.clear();
  account().appserverurl.clear();
  eng::LogCapture log;
  for (const char* type : {UserBaseFunctionsScript::ServerTypeWebsite, UserBaseFunctionsScript::ServerTypeAppServer,
                           UserBaseFunctionsScript::ServerTypeWebsiteDefault1,
                           UserBaseFunctionsScript::ServerTypeWebsiteDefault2, UserBaseFunctionsScript::ServerTypeAny,
                           "elsewhere"}) {
    ModularApiCallResult r = Call(type, "/p");
    EXPECT_EQ(r.apiCallErrorType, Kind::ConnectionIssues) << type;
  }
  EXPECT_TRUE(net->sent().empty());
  // An empty list has a banner and flag of its own, apart from the feedback for a server that does
  // not answer.
  EXPECT_TRUE(log.Contains("servers-unavailable banner"));
  EXPECT_TRUE(account().maintenanceErrorShown);
  // Rotating an empty list changes nothing.
  account().RotateWebsiteServer();
  EXPECT_TRUE(account().websiteurl.empty());
}

TEST_F(RoadTest, ServerChoiceAtCreationAndRotation) {
  // The pairs lie on both sides of the limits: the website changes from the second entry to the
  // first between n = 20 and n = 21, the app server between n = 50 and n = 51.
  struct Draw {
    double web, app;
    const char* website;
    const char* appserver;
  } draws[] = {
      {0.195, 0.495, B, App2},  // n = 20, m = 50: the second entries
      {0.205, 0.505, A, App1},  // n = 21, m = 51: the first entries
  };
  for (const auto& d : draws) {
    // Queued before the load because creation uses up the draws, the website's first and then the
    // app server's.
    eng::GameRandom().Script({d.web, d.app});
    engine->world().LoadSceneNow("RoadTest");
    EXPECT_EQ(account().websiteurl, d.website);
    EXPECT_EQ(account().appserverurl, d.appserver);
  }
  // Longer than the 0.3 s guard, so the first rotation below is not held back.
  engine->RunFor(1);
  account().websiteurl = B;
  account().RotateWebsiteServer();  // from the last entry: the first
  EXPECT_EQ(account().websiteurl, A);
  account().RotateWebsiteServer();  // within 0.3 s: no move
  EXPECT_EQ(account().websiteurl, A);
  // Just past the 0.3 s guard, so the next rotation counts again.
  engine->RunFor(0.35);
  account().websiteurl = "https://gone.test";
  account().RotateWebsiteServer();  // from an address not in the list: the first
  EXPECT_EQ(account().websiteurl, A);
}

TEST_F(RoadTest, TheHubClockFollowsTheServerOnceItIsKnown) {
  MainScript& h = hub();
  EXPECT_FALSE(h.IsServerTimeKnown());
  // Until a server time is known, the hub falls back on the device's clock.
  EXPECT_EQ(h.GetServerCorrectedNow(), eng::Time::DeviceUtcNow());

  int64_t serverMs = eng::DateTime(2030, 5, 6, 7, 8, 9, eng::DateTime::Kind::Utc).ToUnixMs();
  account().SetServerClock(serverMs);
  EXPECT_TRUE(h.IsServerTimeKnown());
  engine->RunFor(2);
  clock->SetDeviceUtcMs(0);  // the player changes the phone's clock: the server clock does not move
  // Two seconds of engine time were added to the server's time. Had the hub followed the device
  // clock, now set to 1970, the difference would be decades; 20 ms are allowed for the length of
  // the steps.
  EXPECT_NEAR(static_cast<double>(h.GetServerCorrectedUnixMs() - serverMs), 2000, 20);
  EXPECT_EQ(h.GetServerCorrectedNow().kind(), eng::DateTime::Kind::Utc);
}

// ---- against the local server over loopback ----------------------------------

class RoadLoopbackTest : public EngineTest {};

TEST_F(RoadLoopbackTest, TheServerGetsTheFormTokensAndUserAndAppliesARequestOnce) {
  // Capturing begins before the restart, so the start-up lines are searched for secrets as well.
  eng::LogCapture log;  // the whole run
  Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
  engine->SetTransport(std::make_shared<eng::CurlTransport>());
  eng::Natives::Clear();
  // The identity service is registered before the scene is loaded, so the account can ask it for a
  // token in its first call.
  auto identity = std::make_shared<eng::ScriptedIdentityService>();
  identity->SetSignedInUser("fb-uid-1");
  eng::Natives::Set<eng::IdentityService>(identity);

  LocalServerFixture server;
  auto gate = server::RegisterRoadRoutes(server.server(), {.control = true});
  // The guest token and the identity user both lead to u1 on the server, so the two tokens sent
  // with one request name the same user.
  server::AddGuest(server->state(), "refresh-secret-2", "u1");
  server::LinkIdentityUser(server->state(), "fb-uid-1", "u1");
  // The route handlers run on the server's threads while the test reads from its own, hence the
  // atomic counter and the mutex around the names.
  std::atomic<int> applied{0};
  std::vector<std::string> received;
  std::mutex receivedMutex;
  // The gate wraps the handler from the outside, so a repeated request id can be answered from the
  // stored reply without the handler being run again.
  server->AddAppRoute(
      "/echo", gate->Guard(server::LocalServer::Kind::App,
                           server::AuthenticatedRoute(server->state(), [&](const server::Request& r,
                                                                          const server::RoadCaller& caller) {
                             std::lock_guard lk(receivedMutex);
                             // Keeps the field names of the latest request only; the values are
                             // not collected.
                             received.clear();
                             for (const auto& [k, v] : r.form) received.push_back(k);
                             int n = ++applied;
                             return server::JsonReply({{"applied", n}, {"caller", caller.user_id},
                                                       {"marker", "body-marker-5521"}});
                           })));
  server->AddAppRoute("/refuse", [](const server::Request&) {
    return server::ErrorAnswer(400, "name_taken", "explanation-marker-9034");
  });

  BuildScene("RoadLoopback", {server->WebsiteBase(0), server->WebsiteBase(1)},
             {server->AppBase(0), server->AppBase(1)});
  engine->world().LoadSceneNow("RoadLoopback");
  engine->Frame();
  auto& account = *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
  auto& data = engine->world().FindRoot("Hub")->Get<MainScript>()->GetPlayerData();
  // Pinned to the first app server, so that the move to the second one can be checked later.
  account.appserverurl = server->AppBase(0);
  // Signed in both ways, no token yet: the first call's pass gets both.
  data.was_signed_in = data.was_signed_in_with_firebase = data.was_signed_in_as_guest = true;
  data.guestRefreshToken = "refresh-secret-2";
  account.user_checked = account.user_signed_in = true;
  GetUserResultObject user;
  user.user_id = "u1";
  data.user = user;
  data.appUser = AppUserObject{};

  // The limit of 30 seconds is real time here, because the engine runs on the system clock.
  auto call = [&](std::string path, FormFields form, ModularApiCallOptions o = {}) {
    auto out = std::make_shared<Outcome>();
    eng::Spawn(RunCall(&account, out, UserBaseFunctionsScript::ServerTypeAppServer, std::move(path), std::move(form), o));
    EXPECT_TRUE(engine->RunUntil([&] { return out->done; }, 30));
    return out->r;
  };

  // The value is a marker that is searched for in the logs at the end.
  ModularApiCallResult r = call("/echo", {{"score", "form-secret-4471"}});
  ASSERT_EQ(r.apiCallErrorType, Kind::Null) << r.result_str;
  // The server answers with the user it derived from the tokens, which shows that they were
  // accepted.
  EXPECT_EQ(GetJsonValueByPath(r.result_str, "caller"), "u1");
  {
    std::lock_guard lk(receivedMutex);
    std::set<std::string> names(received.begin(), received.end());
    for (const char* field : {"score", road::kFieldIdentityToken, road::kFieldGuestToken, road::kFieldUserId,
                              road::kFieldAppId, road::kFieldAppVisibility, road::kFieldAppVersion,
                              road::kFieldRequestId})
      EXPECT_TRUE(names.contains(field)) << field;
  }
  // Neither token was there before the call, so both were fetched on its way.
  EXPECT_TRUE(account.idToken_ready);
  EXPECT_TRUE(account.guestAccessToken_ready);

  // The answer to an applied request is lost on the way: the retry on the
  // other server carries the same request id and gets the stored answer.
  gate->SetScript(server::LocalServer::Kind::App, "/echo",
                  {.drop = true, .dropAfterApply = true, .times = 1});
  ModularApiCallResult retried = call("/echo", {{"score", "6"}});
  EXPECT_EQ(retried.apiCallErrorType, Kind::Null);
  EXPECT_EQ(applied.load(), 2) << "applied once, not twice";
  // The first echo counted 1 and this one 2. Had the retry reached the handler again, the answer
  // would say 3.
  EXPECT_EQ(GetJsonValueByPath(retried.result_str, "applied"), "2");
  // The lost answer moved the account to the other server, and the stored reply was found there
  // too, so both share what has been applied.
  EXPECT_EQ(account.appserverurl, server->AppBase(1));

  // A user id that is not the token's is refused.
  data.user->user_id = "u2";
  ModularApiCallResult mismatch = call("/echo", {}, {.show_internal_and_request_errors = true});
  EXPECT_EQ(mismatch.apiCallErrorType, Kind::BadRequest);
  EXPECT_EQ(mismatch.server_error_code, road::kCodeUserMismatch);
  data.user->user_id = "u1";
  // The banner path handles the server's explanation text, so this call would expose a log line
  // that quotes it.
  EXPECT_EQ(call("/refuse", {}, {.auto_add_to_failed_requests = true, .show_internal_and_request_errors = true})
                .apiCallErrorType,
            Kind::BadRequest);

  // No token, refresh token, form value or answer body reached the log.
  std::string all = log.All();
  // The server's own log is searched together with the client's.
  for (const auto& line : server.LogLines()) all += "\n" + line;
  for (const std::string& secret : {identity->currentToken(), account.guestAccessToken,
                                    std::string("refresh-secret-2"), std::string("form-secret-4471"),
                                    std::string("body-marker-5521"), std::string("explanation-marker-9034")}) {
    // An empty text is found in any string, so a token that was not fetched would look like a
    // leak; this stops with the real cause instead.
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(all.find(secret), std::string::npos) << "a secret reached the log";
  }
  // Shows that the log did record the calls; in an empty log the search for secrets would prove
  // nothing.
  EXPECT_NE(all.find("/echo"), std::string::npos);  // the log does name the path
}

}  // namespace

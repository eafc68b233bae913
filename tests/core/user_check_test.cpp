/*
 * Tests the user check, a routine that posts the player's token and device details to a website
 * and takes the answer into the player data. Most tests script the answers, run the routine to its
 * end on the manual clock and then look at the player data, the requests sent and the log. Fresh
 * starts a new run with a new transport, so answers have to be scripted after it and before
 * RunCheck. The last test runs the same routine against a local server over real HTTP.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "server/app_routes.h"
#include "server/road_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "ui/display_notification_manager.h"
#include "ui/notification_templates.h"

using namespace sheep;
using namespace sheep::account_calls;
using nlohmann::json;
using testing_support::EngineTest;
using testing_support::TextsUnder;
using testing_support::FieldOf;
using testing_support::ManualAccount;

namespace {

// Each run starts on A, and a failed attempt moves on to B, so the expected posts below can be
// read as a path between the two.
constexpr const char* A = "https://a.test";
constexpr const char* B = "https://b.test";
constexpr const char* App1 = "https://app1.test";
constexpr const char* App2 = "https://app2.test";

// Registers a small scene with only the hub, the account, a canvas and the banners. The lists are
// captured by value because the builder runs later, at load time, when the arguments are gone.
void BuildScene(const std::string& name, std::vector<std::string> websites, std::vector<std::string> apps) {
  eng::World::RegisterScene(name, [websites, apps](eng::SceneBuilder& b) {
    auto& hub = b.Add<MainScript>(b.Object("Hub"));
    AddManager<ManualAccount>(b.Object("Account"), hub, &MainScript::userBaseScript);
    hub.websiteserverurl_array_predifined_live = websites;
    hub.appserverurl_array_predifined_live = apps;
    eng::Node& canvas = b.Ui("Canvas");
    canvas.Add<eng::ui::Canvas>();
    auto& banners = b.Add<DisplayNotificationManager>(b.Object("Banners"));
    // The templates must exist for banners to be shown, and the tests count those banners in
    // bannerStack.
    BuildNotificationTemplates(canvas, banners);
    hub.displaynotificationmanager = &banners;
  });
}

// Keeps order and duplicates, so a comparison also catches a field that was moved or sent twice.
std::vector<std::string> Names(const eng::NameValues& form) {
  std::vector<std::string> names;
  for (const auto& [k, v] : form) names.push_back(k);
  return names;
}

// Every text shown under a node, one per line.
json UserRecord(const std::string& userId, const std::string& userResult = "") {
  // The smallest record the tests use as a good answer: for u1 the uid is w-u1. The uid matters,
  // as an answer without one is refused in StatusesAreJudgedSoundly.
  return {{"uid", "w-" + userId}, {"user_id", userId}, {"user_result", userResult}, {"full_name", "Dolly Fleece"}};
}

// Each test begins as a signed-in guest with a token renewed just now, on website A and the first
// app server.
class UserCheckTest : public EngineTest {
 public:
  void SetUp() override {
    eng::Natives::Clear();
    // The scene is registered once, and Fresh loads it again by name as often as a test needs.
    BuildScene("UserCheckTest", {A, B}, {App1, App2});
    Fresh();
  }
  void TearDown() override { eng::Natives::Clear(); }

  // A new run: the scene loaded again, a new transport, a guest with a fresh token.
  void Fresh() {
    // The new transport has no rules and no sent requests, so anything scripted before this call
    // is lost and Sent counts from zero again.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("UserCheckTest");
    engine->Step();
    // The servers are set by hand, so the check can run without a server having been chosen first.
    account().websiteurl = A;
    account().appserverurl = App1;
    // Replaces the whole data, so no user record, key or language of an earlier case leaks into
    // the next one.
    data() = PlayerData();
    data().was_signed_in = true;
    data().signed_in = true;
    data().was_signed_in_as_guest = true;
    data().guestRefreshToken = "refresh-secret-1";
    account().guestAccessToken = "guest-token-secret-1";
    // With the renewal time set to now, a routine check sends the held token as it is, while a
    // forced check fetches a new one first.
    account().last_time_guest_token_renewed = eng::Time::DeviceUtcNow();
    account().lastTokenChangeTime = account().last_time_guest_token_renewed;
    reChecks = 0;
    // The handler belongs to the account of the scene just loaded, so it has to be added again on
    // each run.
    account().OnWebsiteUserReCheck.Add([this] { ++reChecks; });
  }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  DisplayNotificationManager& banners() {
    return *engine->world().FindRoot("Banners")->Get<DisplayNotificationManager>();
  }

  // Each call scripts one answer for one post, so several calls form a queue that is used up in
  // order. The last argument delays the reply by that many seconds.
  void AnswerCheck(long status, std::string body, double after = 0) {
    net->On("POST", std::string("*") + kUserCheckPath).Reply(status, std::move(body)).After(after).Times(1);
  }
  // The renewed token differs from the one set in Fresh, so a test can tell from the form whether
  // the renewal took place.
  void AnswerRenewal() {
    net->On("POST", std::string("*") + road::kGuestRenewalPath)
        .Reply(200, json{{road::kSuccessPath, road::kSuccessMarker}, {road::kFieldGuestToken, "guest-token-2"}}.dump());
  }
  // Covers the two requests after a fresh sign-in: the reactivation on the website and the first
  // call on the app server.
  void AnswerFirstCall() {
    net->On("POST", std::string("*") + kReactivationPath).Reply(200, R"({"result":"success"})");
    net->On("POST", std::string("*") + kFirstCallPath).Reply(200, R"({"pellowvarne_user":{"user_id":"u1"}})");
  }
  // Runs one check to its end. With force it acts as a fresh sign-in, without it as the routine
  // check of a player already signed in.
  void RunCheck(bool force) {
    eng::RoutineHandle h = account().StartRoutine(account().StartUserCheck(force), "check");
    ASSERT_TRUE(engine->RunUntil([&] { return !h.Running(); }, 120));
  }
  // Matches by the end of the address, so posts to either server are found, and returns copies in
  // the order they were sent.
  std::vector<eng::ScriptedTransport::SentRequest> Sent(const std::string& path) const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (auto& r : net->sent())
      if (r.url.ends_with(path)) out.push_back(r);
    return out;
  }

  std::shared_ptr<eng::ScriptedTransport> net;
  // Counts how often OnWebsiteUserReCheck fired since the last Fresh.
  int reChecks = 0;
};

// The check belongs to the player it was started for. If the sign-in changes while the answer is
// on its way, the record must not be stored under the new guest.
TEST_F(UserCheckTest, AnAnswerForAPlayerWhoIsNoLongerSignedInIsDropped) {
  AnswerCheck(200, UserRecord("u1").dump(), 2);
  eng::LogCapture log;
  eng::RoutineHandle h = account().StartRoutine(account().StartUserCheck(false), "check");
  // The post must have left before the token is swapped, so that the delayed answer clearly
  // belongs to the first guest.
  ASSERT_TRUE(engine->RunUntil([&] { return !Sent(kUserCheckPath).empty(); }, 5));
  // Another guest signs in on this device while the answer is on its way.
  data().guestRefreshToken = "refresh-secret-2";
  ASSERT_TRUE(engine->RunUntil([&] { return !h.Running(); }, 10));
  EXPECT_FALSE(data().user.has_value()) << "the first guest's record is not the new one's";
  EXPECT_EQ(reChecks, 0);
  EXPECT_TRUE(log.Contains("its answer is dropped"));
  EXPECT_FALSE(log.Contains("refresh-secret"));
}

TEST_F(UserCheckTest, ARoutineCheckOfAGuestFillsTheUserRecordFromAnOrderedForm) {
  // The identity service is not even prepared (user_checked false): a guest goes ahead anyway.
  data().language = "Turkish";
  json answer = UserRecord("u1", "other");
  answer["webview_secret_key"] = "webview-key-secret-77";
  answer["user_settings"] = json::array();  // read as the default entry, never as none
  answer["state"] = "";
  AnswerCheck(200, answer.dump());
  eng::LogCapture log;
  RunCheck(false);

  auto sent = Sent(kUserCheckPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].url, std::string(A) + kUserCheckPath);
  const auto& form = sent[0].form;
  // Both the set of fields and their order are fixed here, so a change to the form needs a change
  // to this list. No user id is sent yet, as no record is held.
  EXPECT_EQ(Names(form), (std::vector<std::string>{road::kFieldGuestToken, kFieldInclude, road::kFieldAppId,
                                                   road::kFieldAppVisibility, road::kFieldAppVersion,
                                                   kFieldWebviewKeyRequest, kFieldDeviceOs, kFieldDevice,
                                                   kFieldLanguage}));
  EXPECT_EQ(FieldOf(form, road::kFieldGuestToken), "guest-token-secret-1");
  // The include field is a JSON array written as text, not a repeated form field.
  EXPECT_EQ(FieldOf(form, kFieldInclude), R"(["user_app_info"])");
  EXPECT_EQ(FieldOf(form, kFieldDeviceOs), "Linux");  // "Linux (headless)" cut before " ("
  EXPECT_EQ(FieldOf(form, kFieldDevice), "headless - headless");
  EXPECT_EQ(FieldOf(form, kFieldLanguage), "Turkish");

  ASSERT_TRUE(data().user);
  EXPECT_EQ(data().user->user_id, "u1");
  ASSERT_EQ(data().user->user_settings.size(), 1u);
  EXPECT_FALSE(data().user->user_settings[0].parental_setting_no_web_pages);
  EXPECT_TRUE(data().signed_in && data().was_signed_in && data().first_signin_done);
  EXPECT_EQ(data().webview_secret_key, "webview-key-secret-77");
  EXPECT_TRUE(account().websiteApiConnectionsWorking);
  EXPECT_EQ(reChecks, 1);
  // Neither result value: the language counts as not sent, and no banner.
  EXPECT_FALSE(data().last_used_language_sent_to_tolvern_server);
  EXPECT_TRUE(banners().bannerStack.empty());
  // A routine check makes no first call of its own.
  EXPECT_TRUE(Sent(kFirstCallPath).empty());
  EXPECT_TRUE(Sent(kReactivationPath).empty());
  // Even the language counts as private here: neither tokens, nor keys, nor the player's settings
  // may show up in the log.
  for (const char* secret : {"guest-token-secret-1", "refresh-secret-1", "webview-key-secret-77", "Turkish"})
    EXPECT_FALSE(log.Contains(secret)) << secret;

  // With the key held and the same user id: the next form names the user and asks for no key.
  AnswerCheck(200, UserRecord("u1").dump());
  RunCheck(false);
  sent = Sent(kUserCheckPath);
  // The same transport served both checks, so the second form is at index 1.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(FieldOf(sent[1].form, road::kFieldUserId), "u1");
  EXPECT_EQ(FieldOf(sent[1].form, kFieldWebviewKeyRequest), "<absent>");
  EXPECT_EQ(FieldOf(sent[1].form, kFieldLanguage), "Turkish");  // still not confirmed
}

// Runs the check against one list of answers per case. Server errors and dropped connections are
// tried again on the other website, up to four posts, while a 4xx or a 200 ends the check after
// one.
TEST_F(UserCheckTest, StatusesAreJudgedSoundly) {
  struct Step {
    long status;  // 0: the connection fails
    std::string body;
  };
  // A complete record that also carries an error code, sent with a 401, shows that a body that
  // looks right cannot outweigh the status.
  json errorLikeRecord = UserRecord("u1");
  errorLikeRecord["errors"] = {{"code", road::kCodeInvalidToken}};
  // Builds the error body around a code: for a code x the text is {"errors":{"code":"x"}}.
  auto error = [](const char* code) { return json{{"errors", {{"code", code}}}}.dump(); };
  struct Case {
    const char* name;
    std::vector<Step> answers;
    // The websites posted to, in order. Three 500s and then a 200 give A, B, A, B, as each failure
    // moves on to the other site.
    std::vector<std::string> posts;
    bool stored;
    // The value of signed_in after the check. A 200 that is not JSON is the one case that stores
    // no record and still leaves the player signed in, as such a page says nothing about the
    // account.
    bool signedIn;
    const char* said;
  } cases[] = {
      {"three 500s, then a record", {{500, "{}"}, {500, ""}, {500, "{}"}, {200, UserRecord("u1").dump()}},
       {A, B, A, B}, true, true, "user check: done"},
      {"503 and a dropped connection, then a record", {{503, "{}"}, {0, ""}, {200, UserRecord("u1").dump()}},
       {A, B, A}, true, true, "user check: done"},
      {"404 with the reset-only code", {{404, error(ResetOnlyErrorCode)}}, {A}, false, false,
       "preset dialog due: AccountProblemResetOnly"},
      {"409 with the reset-choice code", {{409, error(ResetChoiceErrorCode)}}, {A}, false, false,
       "preset dialog due: ResetAccountDataChoice"},
      {"400 with the reset-offer code", {{400, error(ResetOfferErrorCode)}}, {A}, false, false,
       "preset dialog due: AccountProblemResetOffer"},
      {"401 whose body looks like a record", {{401, errorLikeRecord.dump()}}, {A}, false, false,
       "account-load-failed banner shown"},
      {"200 without a uid", {{200, json{{"user_id", "u1"}}.dump()}}, {A}, false, false,
       "account-load-failed banner shown"},
      {"200 that is not JSON", {{200, "<html>portal</html>"}}, {A}, false, true, "not a JSON object"},
      {"404 with an empty body", {{404, ""}}, {A}, false, false, "user check: no answer"},
      {"four failed connections", {{0, ""}, {0, ""}, {0, ""}, {0, ""}}, {A, B, A, B}, false, false,
       "user check: no answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    for (const Step& s : c.answers) {
      // The rules share one path and serve one post each, so the n-th attempt gets the n-th
      // answer.
      auto& rule = net->On("POST", std::string("*") + kUserCheckPath);
      if (s.status)
        rule.Reply(s.status, s.body);
      else
        rule.Fail("connection refused");
      rule.After(0.35).Times(1);  // apart enough for every rotation to move
    }
    eng::LogCapture log;
    RunCheck(false);
    std::vector<std::string> posts;
    // Cuts the path off the end to leave just the website. Sent returns only addresses with that
    // ending, so the length cannot go below zero.
    for (auto& r : Sent(kUserCheckPath)) posts.push_back(r.url.substr(0, r.url.size() - strlen(kUserCheckPath)));
    EXPECT_EQ(posts, c.posts);
    EXPECT_EQ(data().user.has_value(), c.stored);
    EXPECT_EQ(data().signed_in, c.signedIn);
    EXPECT_TRUE(log.Contains(c.said)) << log.All();
  }
}

// The same answer, a deleted app account, is handled in two ways: a routine check only offers the
// reactivation, while a fresh sign-in carries it out and then makes the first call.
TEST_F(UserCheckTest, AFreshSignInShowsThePanelsAndMakesTheFirstCallAfterAReactivation) {
  json answer = UserRecord("u1", GreetUserResult);
  answer["user_app_info"] = {{"state", DeletedAccountState}};
  struct Case {
    bool force;
    bool wasSignedIn;
    bool reactivationOffer;  // otherwise: main panels, reactivation, then the first call
  } cases[] = {{false, true, true}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.force ? "fresh sign-in" : "routine check");
    Fresh();
    data().was_signed_in = c.wasSignedIn;
    // The answers are scripted for both cases, and the order of requests compared below shows
    // which of them were really asked for.
    AnswerRenewal();
    AnswerCheck(200, answer.dump());
    AnswerFirstCall();
    eng::LogCapture log;
    RunCheck(c.force);
    engine->RunFor(1);  // the first call runs on its own

    EXPECT_EQ(log.Contains("preset dialog due: AppAccountReactivationOffer"), c.reactivationOffer);
    EXPECT_EQ(log.Contains("main panels shown"), !c.reactivationOffer);
    // Collects the requests to all paths, because the sequence matters: the token is renewed
    // before the check uses it, and the app account is reactivated before the first call reads it.
    std::vector<std::string> order;
    for (auto& r : net->sent()) order.push_back(r.url);
    if (c.reactivationOffer) {
      EXPECT_EQ(order, (std::vector<std::string>{std::string(A) + kUserCheckPath}));
      EXPECT_FALSE(data().appUser);
    } else {
      EXPECT_EQ(order, (std::vector<std::string>{std::string(A) + road::kGuestRenewalPath,
                                                 std::string(A) + kUserCheckPath,
                                                 std::string(A) + kReactivationPath,
                                                 std::string(App1) + kFirstCallPath}));
      EXPECT_EQ(FieldOf(Sent(kUserCheckPath)[0].form, road::kFieldGuestToken), "guest-token-2");
      ASSERT_TRUE(data().appUser);
      EXPECT_EQ(data().appUser->pellowvarne_user.user_id, "u1");
    }
    EXPECT_TRUE(data().was_signed_in);
  }
}

// Follows the greeting and the language over two runs: the first sign-in shows a banner and
// confirms the language, a second check in that run adds neither, and a new run welcomes the
// player again.
TEST_F(UserCheckTest, WelcomeAndGreetingShowOncePerRunAndConfirmTheLanguage) {
  data().language = "English";
  data().was_signed_in = false;  // the greeting of a new player is the welcome banner
  AnswerRenewal();
  AnswerCheck(200, UserRecord("u1", GreetUserResult).dump());
  AnswerFirstCall();
  RunCheck(true);
  ASSERT_EQ(banners().bannerStack.size(), 1u);
  EXPECT_TRUE(TextsUnder(banners().bannerStack[0].get()).find("Hello, Dolly Fleece!") != std::string::npos)
      << TextsUnder(banners().bannerStack[0].get());
  EXPECT_TRUE(data().last_used_language_sent_to_tolvern_server);

  // This answer asks for a welcome as well, but the run has already shown its banner, so the stack
  // stays at one.
  AnswerCheck(200, UserRecord("u1", WelcomeUserResult).dump());
  RunCheck(false);
  EXPECT_EQ(banners().bannerStack.size(), 1u);
  // The first answer confirmed the language, so the second form leaves the field out.
  EXPECT_EQ(FieldOf(Sent(kUserCheckPath)[1].form, kFieldLanguage), "<absent>");

  // A new run: the one-line welcome.
  Fresh();
  AnswerCheck(200, UserRecord("u1", WelcomeUserResult).dump());
  eng::LogCapture log;
  RunCheck(false);
  EXPECT_TRUE(log.Contains("one-line welcome banner shown"));
}

// Another account can show in two ways: a good record with a different user id, or a 403 with the
// mismatch code. Both must lead to the same reset.
TEST_F(UserCheckTest, AnotherAccountResetsTheDataAndEndsTheCheck) {
  struct Case {
    const char* name;
    long status;
    std::string body;
  } cases[] = {
      {"the other account's record", 200, UserRecord("u2", WelcomeUserResult).dump()},
      {"the held user id refused", 403, json{{"errors", {{"code", road::kCodeUserMismatch}}}}.dump()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // The held record names u1, which is what the u2 in the first answer is compared with.
    GetUserResultObject stored;
    stored.uid = "w-u1";
    stored.user_id = "u1";
    data().user = stored;
    AnswerCheck(c.status, c.body);
    eng::LogCapture log;
    RunCheck(false);
    EXPECT_TRUE(log.Contains("other-account banner shown"));
    EXPECT_EQ(data().user->user_id, "u1");  // nothing of the other account is taken in
    EXPECT_EQ(reChecks, 0);
    EXPECT_FALSE(log.Contains("welcome banner shown"));

    // The reset runs after the check has ended, which is why the held record is still there in the
    // checks above and gone only after this wait.
    engine->RunFor(4);  // the reset saves and loads the scene again, keeping the sign-in
    EXPECT_FALSE(data().user);
    EXPECT_TRUE(data().was_signed_in);
    EXPECT_TRUE(data().was_signed_in_as_guest);
  }
}

// Each case runs three checks within one run. With both accounts set for deletion they give two
// notices, the account's and then the app account's, and neither is repeated.
TEST_F(UserCheckTest, AccountNoticesTheFirstThatAppliesOncePerRun) {
  struct Case {
    const char* state;
    const char* appState;
    // All presets logged over the three checks, so one that came up twice would fail the
    // comparison.
    std::vector<const char*> presetsOverThreeChecks;
    bool signedInAfterTheFirst;
  } cases[] = {
      {DeletedAccountState, "", {"ResetAccountDataChoice"}, false},
      {SetForDeletionAccountState, SetForDeletionAccountState, {"AccountWebPageNotice", "AppAccountWebPageNotice"},
       true},
      {"", DeletedAccountState, {"AppAccountReactivationOffer"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + "/" + c.appState);
    Fresh();
    json answer = UserRecord("u1");
    answer["state"] = c.state;
    answer["user_app_info"] = {{"state", c.appState}};
    eng::LogCapture log;
    // There is no Fresh inside this loop, as a new run would allow the same notices again.
    for (int i = 0; i < 3; ++i) {
      AnswerCheck(200, answer.dump());
      RunCheck(false);
      if (i == 0) {
        EXPECT_EQ(data().signed_in, c.signedInAfterTheFirst);
      }
    }
    std::vector<std::string> due;
    for (const auto& line : log.Lines()) {
      const std::string marker = "preset dialog due: ";
      // Takes everything after the marker, so a line ending in "preset dialog due: X" gives X.
      // Lines without the marker are passed over.
      if (auto at = line.text.find(marker); at != std::string::npos) due.push_back(line.text.substr(at + marker.size()));
    }
    EXPECT_EQ(due, std::vector<std::string>(c.presetsOverThreeChecks.begin(), c.presetsOverThreeChecks.end()));
  }
}

// When the token or the website is not ready, the check must end with an error shown to the player
// and no post, not go out with an old or empty token.
TEST_F(UserCheckTest, WithoutAReadyTokenOrServerNothingIsSent) {
  struct Case {
    const char* name;
    // Changes the fixture for its case. It runs after Fresh, which would otherwise undo its
    // changes to the transport, data and account.
    std::function<void(UserCheckTest&)> prepare;
    bool force;
    const char* said;
  } cases[] = {
      {"identity token request fails",
       [](UserCheckTest& t) {
         // The service has a signed-in user but its token request fails, and the player is
         // switched from guest to that kind of sign-in, so the check has to ask it for a token.
         auto identity = std::make_shared<eng::ScriptedIdentityService>(eng::ScriptedIdentityService::Delivery::Inline);
         identity->SetSignedInUser("fb-1");
         identity->SetTokenAnswer(eng::ScriptedIdentityService::TokenAnswer::Fault);
         eng::Natives::Set<eng::IdentityService>(identity);
         t.data().was_signed_in_as_guest = false;
         t.data().was_signed_in_with_firebase = true;
         // Marks the identity service as prepared and its user as signed in, so the case gets as
         // far as the failing token request.
         t.account().user_checked = t.account().user_signed_in = true;
         t.account().firebase_idToken = "stale-id-token-secret";  // an old token is not sent
       },
       false, "no usable token"},
      {"guest renewal refused",
       [](UserCheckTest& t) { t.net->On("POST", std::string("*") + road::kGuestRenewalPath).Reply(200, "{}"); },
       true, "no usable token"},
      {"no usable website", [](UserCheckTest& t) { t.account().websiteurl.clear(); }, false,
       "servers-unavailable banner shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    c.prepare(*this);
    eng::LogCapture log;
    RunCheck(c.force);
    EXPECT_TRUE(Sent(kUserCheckPath).empty());
    EXPECT_TRUE(log.Contains(c.said)) << log.All();
    // Set in each of these cases, whether the token or the website was the cause.
    EXPECT_TRUE(account().connectionErrorShown);
    EXPECT_FALSE(data().user);
    EXPECT_FALSE(log.Contains("stale-id-token-secret"));
  }
}

TEST_F(UserCheckTest, AnEarlierFailedTokenPassDoesNotDecideTheCheck) {
  // The guest sign-in after a failed pass: the new pass's token is what counts.
  account().idToken_error = account().guestAccessToken_error = true;
  AnswerRenewal();
  AnswerCheck(200, UserRecord("u1").dump());
  AnswerFirstCall();
  RunCheck(true);
  auto sent = Sent(kUserCheckPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FieldOf(sent[0].form, road::kFieldGuestToken), "guest-token-2");
  ASSERT_TRUE(data().user);
  EXPECT_FALSE(account().connectionErrorShown);
}

// ---- against the local server over loopback ----------------------------------

class UserCheckLoopbackTest : public EngineTest {};

// Takes a guest through the renewal, the check, the reactivation and the first call against real
// routes, and then reads the server's clock with a separate routine.
TEST_F(UserCheckLoopbackTest, AFreshGuestSignInGetsItsRecordsAndTheServerClock) {
  eng::LogCapture log;
  // Comes first because the transport set next belongs to the new engine, and real requests need
  // the system clock.
  Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
  engine->SetTransport(std::make_shared<eng::CurlTransport>());
  eng::Natives::Clear();

  LocalServerFixture server;
  // The app routes take the gate this call returns, so the road routes have to be registered
  // before them.
  auto gate = server::RegisterRoadRoutes(server.server());
  server::RegisterAppRoutes(server.server(), gate);
  // Ties the refresh token to u9, the same id that the website record on the next line uses.
  server::AddGuest(server->state(), "refresh-secret-9", "u9");
  server::SetWebsiteUser(server->state(), "u9", {.full_name = "Dolly Fleece"});
  BuildScene("UserCheckLoopback", {server->WebsiteBase(0), server->WebsiteBase(1)},
             {server->AppBase(0), server->AppBase(1)});
  engine->world().LoadSceneNow("UserCheckLoopback");
  engine->Frame();
  auto& hub = *engine->world().FindRoot("Hub")->Get<MainScript>();
  auto& account = *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
  PlayerData& data = hub.GetPlayerData();
  // Waits until the scene is loaded because it needs the hub's app id. The deleted state gives the
  // fresh sign-in something to reactivate.
  server::SetAppAccountState(server->state(), "u9", hub.appid, DeletedAccountState);
  data.was_signed_in_as_guest = true;
  // Only the refresh token is set, so the forced check has to get an access token from the server
  // before it can post.
  data.guestRefreshToken = "refresh-secret-9";

  eng::RoutineHandle check = account.StartRoutine(account.StartUserCheck(true), "check");
  // The end of the check is not enough here: the first call that fills appUser runs on its own and
  // may finish later.
  ASSERT_TRUE(engine->RunUntil([&] { return !check.Running() && data.appUser.has_value(); }, 30)) << log.All();
  ASSERT_TRUE(data.user);
  EXPECT_EQ(data.user->user_id, "u9");
  EXPECT_EQ(data.user->full_name, "Dolly Fleece");
  EXPECT_EQ(data.user->user_result, WelcomeUserResult);
  EXPECT_TRUE(data.webview_secret_key && !data.webview_secret_key->empty());
  EXPECT_EQ(data.appUser->pellowvarne_user.user_id, "u9");
  EXPECT_FALSE(data.appUser->user_currency_info.cash.empty());
  EXPECT_EQ(server::AppAccountState(server->state(), "u9", hub.appid), "");  // reactivated first

  // The user check alone does not set the server time; it becomes known only through the routine
  // started next.
  EXPECT_FALSE(hub.IsServerTimeKnown());
  eng::RoutineHandle poll = account.StartRoutine(account.GeneralInfoRoutine(), "poll");
  ASSERT_TRUE(engine->RunUntil([&] { return !poll.Running(); }, 30));
  EXPECT_TRUE(hub.IsServerTimeKnown());
  int64_t systemNow = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // The server runs on the same machine, so the corrected time should match the system clock. The
  // 5000 milliseconds leave room for the length of the requests.
  EXPECT_NEAR(static_cast<double>(hub.GetServerCorrectedUnixMs() - systemNow), 0, 5000);
  EXPECT_FALSE(log.Contains("gave no answer"));
  EXPECT_FALSE(log.Contains("refresh-secret-9"));
  EXPECT_FALSE(log.Contains(*data.webview_secret_key));
}

}  // namespace

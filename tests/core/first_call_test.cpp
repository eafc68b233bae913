/*
 * Drives the account script's first call to the app server over a scripted transport, then checks
 * the requests sent, the player data left behind and the notices in the log. Fresh builds the
 * signed-in guest that every test starts from, and the table tests call it again for each case. A
 * test adjusts that state, scripts answers on net, starts a routine and lets Finish step the
 * engine until it ends. Answers must be scripted after Fresh, because Fresh puts in a new
 * transport with no rules.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/native/natives.h"
#include "support/scripted_transport.h"
#include "engine/scene/world.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"

using namespace sheep;
using namespace sheep::account_calls;
using nlohmann::json;
using testing_support::EngineTest;
using testing_support::FieldOf;
using testing_support::ManualAccount;

namespace {

constexpr const char* A = "https://a.test";
constexpr const char* B = "https://b.test";
constexpr const char* App1 = "https://app1.test";
constexpr const char* App2 = "https://app2.test";

// The cash amount goes in as text, so "250.5" reaches the client as a string and is compared as a
// decimal. The save counter of 4 is read back by the test that checks the stored app user.
std::string AppUserAnswer(const std::string& cash) {
  return json{{"pellowvarne_user", {{"user_id", "u1"}, {"buildings_state_save_counter", 4}}},
              {"user_currency_info", {{"cash", cash}, {"gem", "12"}}}}
      .dump();
}

class FirstCallTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    // Registration comes first because Fresh loads the scene by this name.
    eng::World::RegisterScene("FirstCallTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      auto& account = AddManager<ManualAccount>(b.Object("Account"), hub, &MainScript::userBaseScript);
      AddManager(b.Object("Currency"), hub, account, &UserBaseFunctionsScript::currencyFunctionsScript);
      hub.websiteserverurl_array_predifined_live = {A, B};
      hub.appserverurl_array_predifined_live = {App1, App2};
    });
    Fresh();
  }
  void TearDown() override { eng::Natives::Clear(); }

  // The transport goes in before the scene loads, so requests made by the start steps are recorded
  // too. Addresses and player data are set after the step and replace whatever starting the scene
  // left there. The listener belongs to the newly loaded account, which is why a case running
  // after SetUp's own Fresh still expects a count of 1.
  void Fresh() {
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("FirstCallTest");
    engine->Step();
    account().websiteurl = A;
    account().appserverurl = App1;
    data() = PlayerData();
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user = testing_support::UserRecord("w-u1", "u1");
    reChecks = 0;
    account().OnAppUserReCheck.Add([this] { ++reChecks; });
  }

  // Each accessor looks its object up again on every call, so it follows the scene reload in
  // Fresh. Don't keep a returned reference across Fresh.
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  CurrencyFunctionsScript& currency() { return *engine->world().FindRoot("Currency")->Get<CurrencyFunctionsScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }

  // The assertion ends only this helper when the limit of 120 is reached; the calling test carries
  // on to its next line.
  void Finish(eng::RoutineHandle h) { ASSERT_TRUE(engine->RunUntil([&] { return !h.Running(); }, 120)); }
  // Matches on the end of the URL, so a request to either app server counts. The result is a copy
  // in sending order and does not grow with later requests.
  std::vector<eng::ScriptedTransport::SentRequest> Sent(const std::string& path) const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (auto& r : net->sent())
      if (r.url.ends_with(path)) out.push_back(r);
    return out;
  }

  std::shared_ptr<eng::ScriptedTransport> net;
  int reChecks = 0;
};

TEST_F(FirstCallTest, APlayerWhoNeverSignedInSendsNothing) {
  data().was_signed_in = false;
  Finish(account().FirstCallToAppServers(true));
  // The extra run gives a request started just as the routine ended time to show up.
  engine->RunFor(1);
  EXPECT_TRUE(net->sent().empty());
  EXPECT_EQ(reChecks, 0);
}

TEST_F(FirstCallTest, WaitsForTheUserRecordThenFillsTheAppUserAndCurrencies) {
  data().user.reset();
  data().language = "German";
  net->On("POST", std::string("*") + kFirstCallPath).Reply(200, AppUserAnswer("250.5"));
  // With the user record missing the routine must stay alive without sending; setting the record
  // below is what releases it.
  eng::RoutineHandle h = account().FirstCallToAppServers(false);
  engine->RunFor(1);
  EXPECT_TRUE(h.Running());
  EXPECT_TRUE(net->sent().empty());

  data().user = testing_support::UserRecord("w-u1", "u1");
  Finish(h);
  auto sent = Sent(kFirstCallPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].url, std::string(App1) + kFirstCallPath);
  EXPECT_EQ(FieldOf(sent[0].form, kFieldLanguage), "German");
  EXPECT_EQ(FieldOf(sent[0].form, road::kFieldUserId), "u1");
  ASSERT_TRUE(data().appUser);
  EXPECT_EQ(data().appUser->pellowvarne_user.buildings_state_save_counter, 4);
  EXPECT_EQ(currency().GetCurrencyAmount(CurrencyFunctionsScript::kCash), *eng::Decimal::Parse("250.5"));
  EXPECT_TRUE(data().last_used_language_sent_to_app_server);
  EXPECT_EQ(reChecks, 1);
  // The argument was false, so no reactivation may have gone out; the next test passes true and
  // expects one.
  EXPECT_TRUE(Sent(kReactivationPath).empty());

  // Once the language is confirmed, the form carries no field of its own.
  Finish(account().FirstCallToAppServers(false));
  // Fetched again because the earlier list was a copy; index 1 is the second call.
  sent = Sent(kFirstCallPath);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(FieldOf(sent[1].form, kFieldLanguage), "<absent>");
  EXPECT_EQ(reChecks, 2);
}

TEST_F(FirstCallTest, TheReactivationGoesFirstAndIsNeverStoredForALaterRetry) {
  struct Case {
    const char* name;
    bool manual;
    long status;  // 0: every connection fails
    bool problemBanner;
  } cases[] = {
      {"after a fresh sign-in", false, 200, false},
      {"after a fresh sign-in, no connection", false, 0, false},
      {"asked for by the player, server failure", true, 500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's rules, requests and re-check count.
    Fresh();
    auto& rule = net->On("POST", std::string("*") + kReactivationPath);
    if (c.status)
      rule.Reply(c.status, c.status == 200 ? R"({"result":"success"})" : "{}");
    else
      rule.Fail("connection refused");
    net->On("POST", std::string("*") + kFirstCallPath).Reply(200, AppUserAnswer("3"));
    // Created after Fresh, so messages from loading the scene are not part of what is checked.
    eng::LogCapture log;
    Finish(c.manual ? account().ManuallyReactivateAppIfDeleted() : account().FirstCallToAppServers(true));
    engine->RunFor(1);

    std::vector<std::string> order;
    for (auto& r : net->sent()) order.push_back(r.url.substr(r.url.find(".test") + 5));
    ASSERT_FALSE(order.empty());
    // Only the two ends are compared, so repeated attempts in between would pass as well.
    EXPECT_EQ(order.front(), kReactivationPath);
    EXPECT_EQ(order.back(), kFirstCallPath);
    auto reactivation = Sent(kReactivationPath);
    EXPECT_EQ(FieldOf(reactivation[0].form, road::kFieldAppId), hub().appid);
    EXPECT_EQ(FieldOf(reactivation[0].form, road::kFieldAppVisibility), hub().app_visibility_code);
    // Even the failed reactivations must leave nothing queued, and the first call still follows
    // them.
    EXPECT_TRUE(data().failedServerRequests.empty());
    EXPECT_EQ(log.Contains("server-problem banner"), c.problemBanner);
    ASSERT_TRUE(data().appUser);
    EXPECT_EQ(reChecks, 1);
  }
}

TEST_F(FirstCallTest, FailuresKeepTheStoredRecordAndSayWhatHappened) {
  // Builds the refusal body, for example {"errors":{"code":"name_taken"}}.
  auto error = [](const char* code) { return json{{"errors", {{"code", code}}}}.dump(); };
  struct Case {
    const char* name;
    long status;  // 0: every connection fails
    std::string body;
    bool connectionNoticeShownBefore;
    std::vector<const char*> said;
    std::vector<const char*> notSaid;
  } cases[] = {
      {"deleted app account", 403, error(AppAccountDeletedErrorCode), false,
       {"preset dialog due: AppAccountReactivationOffer", "account-load-failed banner"}, {}},
      {"another refusal", 400, error("name_taken"), false, {"account-load-failed banner"}, {"preset dialog due"}},
      {"an answer that is no JSON object", 200, "<html>", false, {"account-load-failed banner"}, {"preset dialog due"}},
      {"no answer", 0, "", false, {"no host look-up or pinger"}, {"account-load-failed banner"}},
      {"no answer, connection notice shown already", 0, "", true, {},
       {"account-load-failed banner", "no host look-up or pinger", "servers-unavailable banner"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    AppUserObject stored;
    // A marker value: finding "7" at the end proves that the failed call did not touch the stored
    // record.
    stored.user_currency_info.cash = "7";
    data().appUser = stored;
    account().connectionErrorShown = c.connectionNoticeShownBefore;
    // The leading star matches every host, so trying the other app server meets the same failure.
    auto& rule = net->On("POST", std::string("*") + kFirstCallPath);
    if (c.status)
      rule.Reply(c.status, c.body);
    else
      rule.Fail("connection refused");
    eng::LogCapture log;
    Finish(account().FirstCallToAppServers(false));
    engine->RunFor(1);
    for (const char* text : c.said) EXPECT_TRUE(log.Contains(text)) << text << "\n" << log.All();
    for (const char* text : c.notSaid) EXPECT_FALSE(log.Contains(text)) << text;
    ASSERT_TRUE(data().appUser);
    EXPECT_EQ(data().appUser->user_currency_info.cash, "7");
    EXPECT_FALSE(data().last_used_language_sent_to_app_server);
    EXPECT_EQ(reChecks, 0);
    // With status 0 the flag must be set afterwards, whether it was set before the call or by it.
    // Cases with an answer pass here regardless.
    EXPECT_TRUE(account().connectionErrorShown || c.status != 0);
  }
}

}  // namespace

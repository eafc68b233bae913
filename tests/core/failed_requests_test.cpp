/*
 * Checks what becomes of server requests that failed: when they are stored, when they are sent
 * again, what a retry carries and which answers remove them. Road sends a new call through the
 * account layer and steps the engine until it ends; Store puts a request straight into the
 * player's list. Retries then start from a success of the same kind, from the retry loop or from a
 * direct call to RetryFailedRequestsFor. The scripted transport answers by path and keeps a list
 * of what was sent, which the tests compare with the list of stored requests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/currency_functions_script.h"
#include "core/failed_server_request.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/native/natives.h"
#include "support/scripted_transport.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "farm/light_bulb_cabinet_script.h"
#include "support/engine_fixture.h"

using namespace sheep;
using testing_support::EngineTest;

namespace {

constexpr const char* kApp = "https://app1.test";
constexpr const char* kWeb = "https://web1.test";

// Returning nullopt for an absent field keeps it apart from a field that was sent with an empty
// value.
std::optional<std::string> Field(const eng::NameValues& form, const std::string& name) {
  for (const auto& [key, value] : form)
    if (key == name) return value;
  return std::nullopt;
}

// The parameters are taken by value because the coroutine can outlive the statement that started
// it, and references to temporaries would dangle. The shared result slot likewise stays alive even
// if Road gives up waiting.
eng::Task<> CallRoad(UserBaseFunctionsScript* account, std::string type, std::string path, FormFields form,
                     std::shared_ptr<std::optional<ModularApiCallResult>> out) {
  auto call = account->ModularApiCall(std::move(type), std::move(path), std::move(form),
                                      {.auto_add_to_failed_requests = true});
  *out = co_await call;
}

// A hub, the account layer signed in as a guest with a fresh token, a user
// record and the light-bulb cabinet; answers come from a scripted transport.
class FailedRequestsTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    eng::EngineConfig config;
    // A step of 0.05 s is fine enough for checks that lie 0.1 s before or after a deadline.
    config.frameStep = 0.05;
    Restart(config);
    net = std::make_shared<eng::ScriptedTransport>([c = clock] { return c->RealNow(); });
    engine->SetTransport(net);
    eng::World::RegisterScene("FailedRequestsTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      hub.websiteserverurl_array_predifined_live = {kWeb};
      hub.appserverurl_array_predifined_live = {kApp};
      auto& account = AddManager(b.Object("Account"), hub, &MainScript::userBaseScript);
      // Switched off: its start step would launch the account routines
      // (and a retry loop of its own); the tests start what they need.
      account.SetEnabled(false);
      AddManager(b.Object("Currency"), hub, account, &UserBaseFunctionsScript::currencyFunctionsScript);
      AddManager(b.Object("Cabinet"), hub, &MainScript::lightBulbCabinetScript);
    });
    engine->world().LoadSceneNow("FailedRequestsTest");
    hub = engine->world().FindRoot("Hub")->Get<MainScript>();
    account = engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
    cabinet = engine->world().FindRoot("Cabinet")->Get<LightBulbCabinetScript>();

    PlayerData& d = data();
    d.was_signed_in = d.was_signed_in_as_guest = true;
    d.guestRefreshToken = "refresh-secret";
    d.user = GetUserResultObject{};
    d.user->user_id = "u-1";
    d.appUser = AppUserObject{};
    // This writes through the account pointer, so it can run only after the scene is loaded and
    // the pointer is found.
    SetGuestToken("guest-token-1");
    engine->Step();
  }
  void TearDown() override { eng::Natives::Clear(); }

  PlayerData& data() { return hub->GetPlayerData(); }
  std::vector<FailedServerRequest>& stored() { return data().failedServerRequests; }
  eng::DateTime Now() const { return hub->GetServerCorrectedNow(); }

  void SetGuestToken(const std::string& token) {
    eng::DateTime deviceNow = eng::Time::DeviceUtcNow();
    account->guestAccessToken = token;
    account->guest_signed_in = account->guestAccessToken_ready = true;
    // Both times are set to the present so that the token counts as just renewed. Tests also call
    // this in mid-run to act out a renewal.
    account->last_time_guest_token_renewed = account->lastTokenChangeTime = deviceNow;
  }

  // A request as an older save holds it, or as the road stored it.
  FailedServerRequest& Store(const std::string& type, const std::string& path, FormFields form = {},
                             std::optional<eng::DateTime> failedAt = {}) {
    // A stored request starts idle, and the minimum date marks it as not tried yet. The returned
    // reference points into the list, so a later Store or a removal can invalidate it.
    return stored().emplace_back(failedAt.value_or(Now()), std::move(form), type, path, false, false,
                                 eng::DateTime::Min(), false);
  }

  ModularApiCallResult Road(const std::string& type, const std::string& path, FormFields form = {}) {
    auto out = std::make_shared<std::optional<ModularApiCallResult>>();
    eng::Spawn(CallRoad(account, type, path, std::move(form), out));
    EXPECT_TRUE(engine->RunUntil([&] { return out->has_value(); }, 60));
    // If the wait runs out, the expectation above has already failed. The default result lets the
    // test go on without reading an empty optional.
    return out->value_or(ModularApiCallResult{});
  }

  // Matches the end of the address, since the server's base address comes before the path. Each
  // attempt counts as one entry, so repeats within a single call are included.
  std::vector<eng::ScriptedTransport::SentRequest> SentTo(const std::string& path) const {
    std::vector<eng::ScriptedTransport::SentRequest> out;
    for (auto& s : net->sent())
      if (s.url.size() >= path.size() && s.url.compare(s.url.size() - path.size(), path.size(), path) == 0)
        out.push_back(s);
    return out;
  }

  bool IsStored(const std::string& path) const {
    for (auto& r : hub->GetPlayerData().failedServerRequests)
      if (r.api_url == path) return true;
    return false;
  }

  std::shared_ptr<eng::ScriptedTransport> net;
  MainScript* hub = nullptr;
  UserBaseFunctionsScript* account = nullptr;
  LightBulbCabinetScript* cabinet = nullptr;
};

// Four refusals use up all attempts of the first call, which is then stored. The fifth send to
// that path is the retry, and it meets the 200 rule.
TEST_F(FailedRequestsTest, AStoredRequestGoesOutRightAfterTheFirstSuccessOfItsKind) {
  net->On("POST", "*/farm/collect").Fail("refused").Times(4);
  net->On("POST", "*/farm/collect").Reply(200, R"({"ok":true})");
  net->On("POST", "*/web/visit").Fail("refused").Times(4);
  net->On("POST", "*/general").Reply(200, R"({"ok":true})");

  ModularApiCallResult first = Road(UserBaseFunctionsScript::ServerTypeAppServer, "/farm/collect", {{"slot", "2"}});
  EXPECT_EQ(first.apiCallErrorType, ApiCallErrorType::ConnectionIssues);
  EXPECT_TRUE(first.auto_sent_to_failed_requests);
  Road(UserBaseFunctionsScript::ServerTypeWebsite, "/web/visit");
  ASSERT_EQ(stored().size(), 2u);
  // The counts are taken before the next call, so that the checks below measure the retry alone
  // and not the attempts of the first calls.
  size_t collectSends = SentTo("/farm/collect").size();
  size_t visitSends = SentTo("/web/visit").size();

  // Another app-server call works: the stored app-server request follows at
  // once, long before the retry loop's first pass; the website one waits.
  Road(UserBaseFunctionsScript::ServerTypeAppServer, "/general");
  engine->Step(2);
  EXPECT_EQ(SentTo("/farm/collect").size(), collectSends + 1);
  EXPECT_EQ(SentTo("/web/visit").size(), visitSends);
  EXPECT_FALSE(IsStored("/farm/collect"));
  EXPECT_TRUE(IsStored("/web/visit"));
}

// The first pass comes at 5 s: nothing is sent at 4.9 s and one request per kind by 5.1 s. The
// next is due at 65 s, so the count is still 1 at 64.8 s and 2 at 65 s, and the third pass falls
// before 125.5 s.
TEST_F(FailedRequestsTest, TheLoopRetriesAtFiveSecondsThenEverySixtySecondsAndOnlyWebsiteAndAppServerKinds) {
  net->On("POST", "*").Reply(500, R"({"errors":{"code":"internal_error","message":"down"}})");
  Store(UserBaseFunctionsScript::ServerTypeAppServer, "/app/save");
  Store(UserBaseFunctionsScript::ServerTypeWebsite, "/web/save");
  Store(UserBaseFunctionsScript::ServerTypeAny, "/any/save");
  Store(UserBaseFunctionsScript::ServerTypeWebsiteDefault1, "/default/save");

  // The account component is switched off in SetUp, so the loop is started by hand and its timing
  // counts from here.
  account->StartRoutine(account->FailedRequestRetryLoop(), "FailedRequestRetryLoop");
  engine->RunFor(4.9);
  EXPECT_TRUE(net->sent().empty());
  engine->RunFor(0.2);
  EXPECT_EQ(SentTo("/app/save").size(), 1u);
  EXPECT_EQ(SentTo("/web/save").size(), 1u);
  engine->RunFor(59.7);
  EXPECT_EQ(SentTo("/app/save").size(), 1u);
  engine->RunFor(0.2);
  EXPECT_EQ(SentTo("/app/save").size(), 2u);
  EXPECT_EQ(SentTo("/web/save").size(), 2u);
  engine->RunFor(60.5);
  EXPECT_EQ(SentTo("/app/save").size(), 3u);

  EXPECT_TRUE(SentTo("/any/save").empty());
  EXPECT_TRUE(SentTo("/default/save").empty());
  EXPECT_EQ(stored().size(), 4u);  // server failures keep them
  // The flag has to be cleared after a failed pass as well, or the request would look as if its
  // retry were still running.
  for (auto& r : stored()) EXPECT_FALSE(r.inTry) << r.api_url;
}

TEST_F(FailedRequestsTest, AnAcceptedRefusedOrTooOldRequestIsDroppedOtherOutcomesKeepIt) {
  struct Case {
    const char* path;
    int status;  // 0: no connection
    const char* body;
    int ageMonths;
    int ageExtraSeconds;  // added to the age (negative: younger)
    bool kept;
  };
  // A plain refusal with its own error code is final, while a database error, an answer without a
  // code or a lost connection may pass and keeps the request. Age overrides this: past four months
  // a failed request is dropped even where a younger one would stay.
  const Case cases[] = {
      {"/accepted", 200, R"({"ok":true})", 0, 0, false},
      {"/refused", 400, R"({"errors":{"code":"not_enough_gems","message":"no"}})", 0, 0, false},
      {"/internal-code", 500, R"({"errors":{"code":"database_error","message":"db"}})", 0, 0, true},
      {"/no-code", 500, "oops", 0, 0, true},
      {"/empty-404", 404, "", 0, 0, true},
      {"/offline", 0, "", 0, 0, true},
      {"/offline-almost-4-months", 0, "", 4, -600, true},
      {"/offline-past-4-months", 0, "", 4, 1, false},
      {"/500-past-4-months", 500, "oops", 4, 1, false},
  };
  for (const Case& c : cases) {
    auto& rule = net->On("POST", std::string("*") + c.path);
    if (c.status == 0)
      rule.Fail("refused");
    else
      rule.Reply(c.status, c.body);
    // Months are subtracted by the calendar and the extra seconds after that, so 4 and 1 means
    // just past the limit. The margin of 600 s on the young side is far longer than the 60 s the
    // test may run, so that request cannot age past the limit meanwhile.
    Store(UserBaseFunctionsScript::ServerTypeAppServer, c.path, {{road::kFieldRequestId, c.path}},
          Now().AddMonths(-c.ageMonths).AddSeconds(-c.ageExtraSeconds));
  }

  account->RetryFailedRequestsFor(UserBaseFunctionsScript::ServerTypeAppServer);
  // The condition reads the list anew each time because finished requests are removed while the
  // engine runs. It ends once none of those left is being tried.
  ASSERT_TRUE(engine->RunUntil(
      [&] {
        for (auto& r : stored())
          if (r.inTry) return false;
        return true;
      },
      60));
  for (const Case& c : cases) EXPECT_EQ(IsStored(c.path), c.kept) << c.path;
}

// The first try starts at 0 s and gets no answer. Calls at 5 s and 14 s change nothing, while the
// one after about 15.5 s starts a new try and sets a new last-try time.
TEST_F(FailedRequestsTest, ARetryStillRunningIsNotStartedAgainUntilFifteenSecondsAfterItsLastTry) {
  net->On("POST", "*/slow").Hang();
  Store(UserBaseFunctionsScript::ServerTypeAppServer, "/slow", {{road::kFieldRequestId, "r-slow"}});

  account->RetryFailedRequestsFor(UserBaseFunctionsScript::ServerTypeAppServer);
  engine->Step();
  ASSERT_EQ(SentTo("/slow").size(), 1u);
  // The time is copied, since the stored request itself is updated by the later try.
  eng::DateTime firstTry = stored()[0].lastTryTime;
  EXPECT_TRUE(stored()[0].inTry);

  engine->RunFor(5);
  account->RetryFailedRequestsFor(UserBaseFunctionsScript::ServerTypeAppServer);
  engine->RunFor(9);  // 14 s: the first attempt is still waiting for its time-out
  account->RetryFailedRequestsFor(UserBaseFunctionsScript::ServerTypeAppServer);
  engine->Step();
  EXPECT_EQ(stored()[0].lastTryTime, firstTry);
  // Only the running retry's own next attempt went out (after its 10-s time-out).
  EXPECT_EQ(SentTo("/slow").size(), 2u);

  engine->RunFor(1.5);
  account->RetryFailedRequestsFor(UserBaseFunctionsScript::ServerTypeAppServer);
  engine->Step();
  EXPECT_GT(stored()[0].lastTryTime, firstTry);
  EXPECT_EQ(SentTo("/slow").size(), 3u);
}

// Credentials are left out of the stored form and added again when a retry goes out, so an old
// token is not sent. The request id is kept, which makes the repeat recognisable as the same
// request.
TEST_F(FailedRequestsTest, ARetrySendsCallerFieldsFailTimeFreshCredentialsAndTheSameRequestId) {
  net->On("POST", "*/farm/upgrade").Fail("refused").Times(4);
  net->On("POST", "*/farm/upgrade").Reply(200, R"({"ok":true})");

  Road(UserBaseFunctionsScript::ServerTypeAppServer, "/farm/upgrade",
       {{"building", "barn"}, {road::kFieldGuestToken, "caller-stale"}});
  ASSERT_EQ(stored().size(), 1u);
  const FailedServerRequest& kept = stored()[0];
  for (const char* field : {road::kFieldIdentityToken, road::kFieldGuestToken, road::kFieldUserId})
    EXPECT_FALSE(kept.form_serialized.contains(field)) << field;
  std::string requestId = Field(SentTo("/farm/upgrade").front().form, road::kFieldRequestId).value_or("");
  ASSERT_FALSE(requestId.empty());
  EXPECT_EQ(kept.form_serialized.at(road::kFieldRequestId), requestId);
  // Copied now because the reference above points into the list, and the success below removes
  // that element.
  eng::DateTime failTime = kept.utcFailTime;

  // Meanwhile the guest token was renewed and the user record changed.
  SetGuestToken("guest-token-2");
  data().user->user_id = "u-2";
  // Letting a second pass separates the time of the retry from the time of the failure. Without
  // it, a retry that sent its own time could go unnoticed.
  engine->RunFor(1);
  account->RetryFailedRequestsFor(UserBaseFunctionsScript::ServerTypeAppServer);
  ASSERT_TRUE(engine->RunUntil([&] { return stored().empty(); }, 5));

  // The last send is the retry, while the first one, used above for the request id, belongs to the
  // original call.
  const eng::NameValues form = SentTo("/farm/upgrade").back().form;
  EXPECT_EQ(Field(form, "building"), "barn");
  EXPECT_EQ(Field(form, "utc_fail_time"), failTime.WithKind(eng::DateTime::Kind::Utc).ToIso8601());
  EXPECT_EQ(Field(form, road::kFieldGuestToken), "guest-token-2");
  EXPECT_EQ(Field(form, road::kFieldUserId), "u-2");
  EXPECT_EQ(Field(form, road::kFieldAppId), hub->appid);
  EXPECT_TRUE(Field(form, road::kFieldAppVersion).has_value());
  EXPECT_EQ(Field(form, road::kFieldRequestId), requestId);
}

// The single 200 goes to the first request of each pair, and the second one gets the 500 and
// stays. Removing by path, or by path and failure time, would take both "a" and "b" away.
TEST_F(FailedRequestsTest, OneSuccessRemovesOnlyItsOwnRequest) {
  // Two requests for one path failed in the same tick; only their ids differ.
  net->On("POST", "*/daily/answer").Reply(200, R"({"ok":true})").Times(1);
  net->On("POST", "*/daily/answer").Reply(500, "busy");
  eng::DateTime tick = Now();
  Store(UserBaseFunctionsScript::ServerTypeAppServer, "/daily/answer", {{road::kFieldRequestId, "a"}}, tick);
  Store(UserBaseFunctionsScript::ServerTypeAppServer, "/daily/answer", {{road::kFieldRequestId, "b"}}, tick);
  // Saves from before request ids: told apart by their failure times.
  net->On("POST", "*/old/path").Reply(200, R"({"ok":true})").Times(1);
  net->On("POST", "*/old/path").Reply(500, "busy");
  Store(UserBaseFunctionsScript::ServerTypeAppServer, "/old/path", {}, tick.AddSeconds(-60));
  Store(UserBaseFunctionsScript::ServerTypeAppServer, "/old/path", {}, tick.AddSeconds(-30));

  account->RetryFailedRequestsFor(UserBaseFunctionsScript::ServerTypeAppServer);
  // The size is checked first, so the two index reads happen only when exactly two requests are
  // left.
  ASSERT_TRUE(engine->RunUntil([&] { return stored().size() == 2 && !stored()[0].inTry && !stored()[1].inTry; }, 30));
  EXPECT_EQ(stored()[0].form_serialized.at(road::kFieldRequestId), "b");
  EXPECT_EQ(stored()[1].api_url, "/old/path");
  EXPECT_EQ(stored()[1].utcFailTime, tick.AddSeconds(-30));
}

TEST_F(FailedRequestsTest, AnOldSavedRequestIsSentWithFreshCredentialsAndLosesItsStaleOnes) {
  // The request hangs so that it stays in the list, where its cleaned form can still be read after
  // the send.
  net->On("POST", "*/legacy").Hang();
  Store(UserBaseFunctionsScript::ServerTypeAppServer, "/legacy",
        {{"note", "x"},
         {road::kFieldIdentityToken, "stale-id-token"},
         {road::kFieldGuestToken, "stale-guest-token"},
         {road::kFieldUserId, "someone-else"}});
  // With no user record, nothing overwrites the user id. If the stale one had not been removed
  // from the form, it would show up in the sent fields.
  data().user.reset();  // the road adds no user id without a user record

  account->RetryFailedRequestsFor(UserBaseFunctionsScript::ServerTypeAppServer);
  engine->Step();
  ASSERT_EQ(SentTo("/legacy").size(), 1u);
  const eng::NameValues form = SentTo("/legacy")[0].form;
  EXPECT_EQ(Field(form, "note"), "x");
  EXPECT_EQ(Field(form, road::kFieldGuestToken), "guest-token-1");
  EXPECT_FALSE(Field(form, road::kFieldIdentityToken).has_value());
  EXPECT_FALSE(Field(form, road::kFieldUserId).has_value());
  // The old credentials are gone from the stored request too, not just from the form that was
  // sent.
  for (const char* field : {road::kFieldIdentityToken, road::kFieldGuestToken, road::kFieldUserId})
    EXPECT_FALSE(stored()[0].form_serialized.contains(field)) << field;
}

// The call that first asked for the repair is no longer waiting, so the answer to the retry has to
// reach the cabinet and the currency amounts by itself. The refusal comes first, and the same
// starting state is then used for the success.
TEST_F(FailedRequestsTest, ALateCabinetRepairAnswerIsAppliedAndARefusalChangesNothing) {
  AppUserObject& appUser = *data().appUser;
  appUser.pellowvarne_user.last_light_bulb_change_time = "2025-12-01T00:00:00Z";
  appUser.user_currency_info.light_bulb = "2";
  // The old change time only takes effect once the cabinet works out its state again. The
  // assertion makes sure it really starts out broken, or the last check would prove nothing.
  cabinet->CheckWhichStateToShow();
  ASSERT_TRUE(cabinet->broken);

  // Rules are used in the order they were added: the refusal answers once, and later posts get the
  // success.
  net->On("POST", "*").Reply(400, R"({"errors":{"code":"already_fixed","message":"no"}})").Times(1);
  net->On("POST", "*").Reply(200, R"({"updated_currency_info":[{"name":"light_bulb","count":"1","change":"-1"}],)"
                                  R"("last_light_bulb_change_time":"2026-01-01T00:00:00Z"})");
  Store(UserBaseFunctionsScript::ServerTypeAppServer, LightBulbCabinetScript::kFixPath, {{road::kFieldRequestId, "1"}});
  account->RetryFailedRequestsFor(UserBaseFunctionsScript::ServerTypeAppServer);
  ASSERT_TRUE(engine->RunUntil([&] { return stored().empty(); }, 5));
  // The refused request has left the list, yet the time, the bulb count and the broken state are
  // as before.
  EXPECT_EQ(appUser.pellowvarne_user.last_light_bulb_change_time, "2025-12-01T00:00:00Z");
  EXPECT_EQ(appUser.user_currency_info.light_bulb, "2");
  EXPECT_TRUE(cabinet->broken);

  Store(UserBaseFunctionsScript::ServerTypeAppServer, LightBulbCabinetScript::kFixPath, {{road::kFieldRequestId, "2"}});
  account->RetryFailedRequestsFor(UserBaseFunctionsScript::ServerTypeAppServer);
  ASSERT_TRUE(engine->RunUntil([&] { return stored().empty(); }, 5));
  EXPECT_EQ(data().appUser->pellowvarne_user.last_light_bulb_change_time, "2026-01-01T00:00:00Z");
  // The count in the answer is the new total, so 2 becomes 1 because the answer says 1, and the
  // change of -1 is not subtracted on top.
  EXPECT_EQ(data().appUser->user_currency_info.light_bulb, "1");
  EXPECT_FALSE(cabinet->broken);
}

}  // namespace

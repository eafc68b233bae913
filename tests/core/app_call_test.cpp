/*
 * Checks how the raw record of a server call becomes an AppCallResult, and what a CallPolicy then
 * does with it: whether the answer's currencies and counters reach the player, and whether a
 * settings repair starts. The AppCallOutcome tests build the raw record by hand and need no
 * engine. The AppCallTest ones start from a signed-in guest with five gems; Call scripts one reply
 * and runs the RunCall coroutine until it is done, after which the test reads the effects from the
 * account and the player data.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/add_manager.h"
#include "core/app_call.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "daily/updated_daily_objectives.h"
#include "engine/core/log.h"
#include "engine/native/natives.h"
#include "engine/scene/world.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"

using namespace sheep;
using testing_support::EngineTest;

namespace {

constexpr const char* App = "https://app.test";
// When applied, this takes the gems from 5 to 7 and the objectives' counter from 0 to 4. The value
// of secret_note serves as a marker that must not turn up in the log.
constexpr const char* kGemsUpdate =
    R"({"updated_currency_info":[{"name":"gem","count":"7","change":"2"}],)"
    R"("daily_objectives_state_save_counter":4,"secret_note":"s3cr3t"})";
constexpr const char* kShortage[] = {"not_enough_currency"};

// Held by shared_ptr in both the coroutine and Call, so a call that finishes after Call has given
// up still writes to live memory.
struct Outcome {
  AppCallResult r;
  bool done = false;
};

// The shared pointer and the policy are taken by value, so they are copied into the coroutine's
// frame and stay valid across the co_await.
eng::Task<> RunCall(UserBaseFunctionsScript* account, std::shared_ptr<Outcome> out, CallPolicy policy) {
  out->r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, "/p", {}, {}, policy);
  // Set last, so that whoever sees done finds r complete.
  out->done = true;
}

// A hub, the account and its currencies, signed in as a guest with both records.
class AppCallTest : public EngineTest {
 protected:
  void SetUp() override {
    eng::Natives::Clear();
    eng::World::RegisterScene("AppCallTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      auto& account = AddManager(b.Object("Account"), hub, &MainScript::userBaseScript);
      // The currency component is wired to a field of the account, not of the hub, which is why
      // the account must be created first.
      AddManager(b.Object("Currency"), hub, account, &UserBaseFunctionsScript::currencyFunctionsScript);
      AddManager(b.Object("Objectives"), hub, &MainScript::dailyObjectivesManagerScript);
      hub.appserverurl_array_predifined_live = {App};
      account.SetEnabled(false);  // no start-up routines; the road works without them
    });
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("AppCallTest");
    engine->Step();
    // Must equal the base URL that Call scripts, or the request would miss its route.
    account().appserverurl = App;
    testing_support::SignInGuestWithFreshToken(data(), account());
    GetUserResultObject user;
    user.user_id = "u1";
    data().user = user;
    data().appUser = AppUserObject{};
    // Amounts are kept as text and by position; the second entry is the one Gems() reads, so the
    // player starts with 5.
    data().appUser->user_currency_info = {"0", "5", "0", "0", "0"};
    data().was_signed_in = true;
    // Carries the amounts from the record into the currency component, so it has to follow every
    // direct change of the record.
    account().currencyFunctionsScript->InitCurrencyFromAppUser();
  }
  void TearDown() override { eng::Natives::Clear(); }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }

  AppCallResult Call(long status, const std::string& body, CallPolicy policy) {
    // Limited to one use, so that the next case of a loop can script another answer for the same
    // path.
    net->On("POST", std::string(App) + "/p").Reply(status, body).Times(1);
    auto out = std::make_shared<Outcome>();
    eng::Spawn(RunCall(&account(), out, policy), "call");
    // Drives frames until the coroutine ends, for at most 60 s. Past that the expectation fails
    // and r is returned as it stands.
    EXPECT_TRUE(engine->RunUntil([&] { return out->done; }, 60));
    return out->r;
  }
  eng::Decimal Gems() { return account().currencyFunctionsScript->GetCurrencyAmount("gem"); }
  // Detects a repair by the time mark it leaves, so it tells something about one call only if the
  // mark was 0 before it.
  bool RepairStarted() { return account().lastSettingsRefreshTime != 0; }

  std::shared_ptr<eng::ScriptedTransport> net;
};

// The result flag separates Ok from NoAnswer only when the type is Null. BadRequest and
// InternalServerProblems arrive with a true flag and still don't count as success.
TEST(AppCallOutcome, TheRoadsRecordClassifiesIntoFiveOutcomes) {
  struct Case {
    ApiCallErrorType type;
    bool result;
    CallOutcome outcome;
  } cases[] = {
      {ApiCallErrorType::Null, true, CallOutcome::Ok},
      {ApiCallErrorType::Null, false, CallOutcome::NoAnswer},  // an empty body is no answer
      {ApiCallErrorType::AutoError, false, CallOutcome::NotSent},
      {ApiCallErrorType::ConnectionIssues, false, CallOutcome::NoAnswer},
      {ApiCallErrorType::BadRequest, true, CallOutcome::Refused},
      {ApiCallErrorType::InternalServerProblems, true, CallOutcome::ServerFailed},
  };
  for (const Case& c : cases) {
    ModularApiCallResult road;
    road.apiCallErrorType = c.type;
    road.result = c.result;
    EXPECT_EQ(AppCallResult(road).outcome, c.outcome) << ToString(c.type);
  }
}

TEST(AppCallOutcome, TheReaderIsLenientAndNeverLogsTheBody) {
  ModularApiCallResult road;
  road.apiCallErrorType = ApiCallErrorType::Null;
  road.result = true;
  // The counter holds text where a number is expected. That gives the reader a member that doesn't
  // fit, and its text is what the log must not repeat.
  road.result_str = R"({"daily_objectives_state_save_counter":"s3cr3t","name":"ewe","list":[1,2]})";
  eng::LogCapture log;
  AppCallResult r(road);
  EXPECT_EQ(r.Value("list[1]"), "2");
  ASSERT_NE(r.Doc(), nullptr);
  EXPECT_TRUE(r.Doc()->contains("name"));
  // A member that does not fit keeps its default; the rest is still read.
  std::optional<UpdatedDailyObjectivesResult> objectives = r.Read<UpdatedDailyObjectivesResult>();
  ASSERT_TRUE(objectives);
  EXPECT_EQ(objectives->daily_objectives_state_save_counter, 0);
  // The log may name the member that didn't fit, but must not quote its value.
  EXPECT_TRUE(log.Contains("daily_objectives_state_save_counter"));
  EXPECT_FALSE(log.Contains("s3cr3t"));

  // "[1,2]" parses as JSON but is not an object, so it yields no document and no record, just like
  // text that doesn't parse.
  for (const char* notAnObject : {"[1,2]", "not json", ""}) {
    road.result_str = notAnObject;
    road.result = *notAnObject != '\0';
    EXPECT_EQ(AppCallResult(road).Doc(), nullptr) << notAnObject;
    EXPECT_FALSE(AppCallResult(road).Read<ReturnedUpdatedCurrencyInfoArray>()) << notAnObject;
  }
}

// The first two rows get the same successful answer, so the difference between 5 and 7 gems comes
// from the policy alone. The last two use policies for paying and claiming, and there the failed
// outcome keeps the data unchanged.
TEST_F(AppCallTest, APolicyAppliesTheAnswerOnlyOnSuccess) {
  struct Case {
    const char* label;
    long status;
    const char* body;
    CallPolicy policy;
    CallOutcome outcome;
    int gems;      // after the call
    int counter;   // the objectives' counter after the call
  } cases[] = {
      {"fetch", 200, kGemsUpdate, call_policy::kFetch, CallOutcome::Ok, 5, 0},
      {"paid action", 200, kGemsUpdate, call_policy::kPaidAction, CallOutcome::Ok, 7, 4},
      {"refused paid action", 400, R"({"errors":{"code":"not_enough_currency"},"updated_currency_info":[]})",
       call_policy::kPaidAction, CallOutcome::Refused, 5, 0},
      {"server failed", 500, "oops", call_policy::kClaim, CallOutcome::ServerFailed, 5, 0},
  };
  for (const Case& c : cases) {
    // The paid action leaves 7 gems and a counter of 4 behind, so each case puts both back before
    // its call.
    data().appUser->user_currency_info = {"0", "5", "0", "0", "0"};
    data().appUser->pellowvarne_user.daily_objectives_state_save_counter = 0;
    account().currencyFunctionsScript->InitCurrencyFromAppUser();
    eng::LogCapture log;
    AppCallResult r = Call(c.status, c.body, c.policy);
    engine->RunFor(2);  // the counters settle
    EXPECT_EQ(r.outcome, c.outcome) << c.label;
    EXPECT_EQ(Gems(), eng::Decimal(c.gems)) << c.label;
    EXPECT_EQ(data().appUser->pellowvarne_user.daily_objectives_state_save_counter, c.counter) << c.label;
    EXPECT_FALSE(log.Contains("s3cr3t")) << c.label;
  }
}

// A paid action repairs after an error that carries a code, but not after a bare 500.
// OnErrorAnswer drops the need for a code, a list of repair_codes narrows it to those codes, and a
// fetch doesn't repair even when refused with a code.
TEST_F(AppCallTest, TheRepairStartsOnlyWhereThePolicySays) {
  struct Case {
    const char* label;
    long status;
    const char* body;
    CallPolicy policy;
    bool repaired;
  } cases[] = {
      {"success", 200, R"({"ok":true})", call_policy::kPaidAction, false},
      {"refusal with a code", 400, R"({"errors":{"code":"sold_out"}})", call_policy::kPaidAction, true},
      {"failure without a code", 500, "oops", call_policy::kPaidAction, false},
      {"failure without a code, any error", 500, "oops", {.repair = CallRepair::OnErrorAnswer}, true},
      {"fetch refused", 400, R"({"errors":{"code":"sold_out"}})", call_policy::kFetch, false},
      {"listed code", 400, R"({"errors":{"code":"not_enough_currency"}})", {.repair_codes = kShortage}, true},
      {"other code", 400, R"({"errors":{"code":"sold_out"}})", {.repair_codes = kShortage}, false},
  };
  for (const Case& c : cases) {
    // Clears the mark of an earlier repair, which would otherwise make every later case look
    // repaired.
    account().lastSettingsRefreshTime = 0;
    Call(c.status, c.body, c.policy);
    EXPECT_EQ(RepairStarted(), c.repaired) << c.label;
  }
}

}  // namespace

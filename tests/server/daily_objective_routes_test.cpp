// Objectives at the server: renewed at their boundaries on the server clock,
// raised by the routes of other features in their own replies, and paid once
// per finished objective and once a day for all of them, through the ledger.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/date_time.h"
#include "protocol/daily_objectives.h"
#include "protocol/trash.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/daily_objective_routes.h"
#include "server/daily_objectives.h"
#include "server/road_routes.h"
#include "server/trash_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::daily_objectives;

// Used both for posting and for reading balances. Accounts are looked up by user and app, so the
// two must agree or Balance would read a different account.
constexpr const char* kApp = "com.sheep.test";

// Turns a UTC date and whole hour into Unix milliseconds, the unit of the routes' clock.
int64_t Ms(int y, int mo, int d, int h = 0) {
  return eng::DateTime(y, mo, d, h, 0, 0, eng::DateTime::Kind::Utc).ToUnixMs();
}

// Two features, objectives and trash, run on one server behind the same gate and read the same
// adjustable clock. A test moves time by storing into now_, and the next request renews whatever
// has fallen due. List, Collect and Post act as the player, while FinishDaily and Balance reach
// into the state directly.
class DailyObjectiveRoutesTest : public ::testing::Test {
 protected:
  DailyObjectiveRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    // The lambda copies the shared pointer, so the handlers share the time with the test and keep
    // it alive themselves. The atomic lets the test change it while a handler may read it.
    auto clock = [now = now_] { return now->load(); };
    RegisterDailyObjectiveRoutes(fixture_.server(), gate, {.nowMs = clock});
    RegisterTrashRoutes(fixture_.server(), gate, {.nowMs = clock});
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
  }
  RouteAnswer Post(const char* path, httplib::Params form = {}) {
    return fixture_.PostAppAsGuest(path, std::move(form), token_, kApp);
  }
  json List() { return Post(wire::kListPath).body; }
  RouteAnswer Collect(int64_t id) { return Post(wire::kCollectPath, {{wire::kFieldObjectiveId, std::to_string(id)}}); }
  std::string Balance(const char* name) {
    std::string out;
    fixture_->state().Update(
        [&](Records& doc) { out = CurrencyBalance(AppAccountRecordIn(doc, "u1", kApp), name).ToString(); });
    return out;
  }
  // Returns the first objective of that type, or a null value when the list has none.
  static json OfType(const json& list, int type) {
    for (const json& o : list[wire::kListKey])
      if (o["objective_type"] == type) return o;
    return {};
  }
  // Every daily objective finished, as if played.
  void FinishDaily() {
    fixture_->state().Update([&](Records& doc) {
      for (json& o : doc.At("daily_objectives", "users", "u1")["objectives"])
        if (o["time_category"] == wire::kDaily) o["current_score"] = o["target_score"];
    });
  }

  std::shared_ptr<std::atomic<int64_t>> now_ = std::make_shared<std::atomic<int64_t>>(Ms(2026, 12, 30, 13));
  LocalServerFixture fixture_;
  std::string token_;
};

TEST_F(DailyObjectiveRoutesTest, TheListIsRenewedAtTheBoundariesOnTheServerClock) {
  json first = List();  // Wednesday 13:00: the day counts as Thursday
  ASSERT_EQ(first[wire::kListKey].size(), 7u);
  const json play = OfType(first, wire::kTypePlayGames);
  EXPECT_EQ(play["given_days_to_complete"], 1);
  // The start date is the real time of the renewal, although the boundaries are worked out from
  // the rounded day.
  EXPECT_EQ(play["start_date"], eng::DateTime::FromUnixMs(Ms(2026, 12, 30, 13)).ToIso8601());
  EXPECT_EQ(OfType(first, wire::kTypeEarnLeaguePoints)["given_days_to_complete"], 4) << "Thursday to Monday";
  EXPECT_EQ(first[wire::kPerDailyRewardsKey][0]["name"], "cash");

  // Wednesday 13:00 rounds to Thursday, so the first daily boundary is Friday 00:00: Thursday
  // 23:00 is still too early and Friday 00:00 renews. Sunday 23:00 rounds to Monday, which puts
  // the next daily boundary at Tuesday 00:00, so Monday's calls renew only the weekly ones.
  const struct {
    int64_t at;
    bool daily, weekly;  // renewed since the call before
  } steps[] = {
      {Ms(2026, 12, 31, 23), false, false},
      {Ms(2027, 1, 1, 0), true, false},   // the midnight after the rounded day
      {Ms(2027, 1, 3, 23), true, false},  // Sunday: renewed Friday, so Saturday 00:00 passed
      {Ms(2027, 1, 4, 0), false, true},   // Monday; Sunday 23:00 counts as Monday
      {Ms(2027, 1, 4, 11), false, false},
  };
  json before = first;
  for (const auto& s : steps) {
    *now_ = s.at;
    json after = List();
    // A renewed objective gets a new id, so comparing ids with the previous call tells whether
    // this step renewed it.
    EXPECT_EQ(OfType(after, wire::kTypePlayGames)["objective_id"] != OfType(before, wire::kTypePlayGames)["objective_id"],
              s.daily) << eng::DateTime::FromUnixMs(s.at).ToIso8601();
    EXPECT_EQ(OfType(after, wire::kTypeEarnLeaguePoints)["objective_id"] !=
                  OfType(before, wire::kTypeEarnLeaguePoints)["objective_id"],
              s.weekly) << eng::DateTime::FromUnixMs(s.at).ToIso8601();
    // The counter rises when either group is renewed and stays put when only the list is read.
    EXPECT_EQ(after[wire::kStateSaveCounterKey] > before[wire::kStateSaveCounterKey], s.daily || s.weekly);
    before = after;
  }
  json appUser;
  fixture_->state().Read([&](const Records& doc) { AddDailyObjectivesFieldsToAppUser(doc, "u1", appUser); });
  // The refresh time is that of the last daily renewal, Sunday 23:00. The weekly renewal on Monday
  // does not move it.
  EXPECT_EQ(appUser["pellowvarne_user"][wire::kRefreshedKey], eng::DateTime::FromUnixMs(Ms(2027, 1, 3, 23)).ToIso8601());
  EXPECT_EQ(appUser["pellowvarne_user"][wire::kStateSaveCounterKey], before[wire::kStateSaveCounterKey]);
}

TEST_F(DailyObjectiveRoutesTest, ClearedTrashMovesItsObjectiveInTheSameReplyAndIsPaidOnce) {
  const json trash = OfType(List(), wire::kTypeClearTrash);
  ASSERT_EQ(trash["target_score"], 2);
  const int64_t id = trash["objective_id"];
  Post(protocol::trash::kTrashCountPath);
  RouteAnswer cleared = Post(protocol::trash::kClearTrashPath);
  ASSERT_EQ(cleared.status, 200);
  // The whole array is compared, so the reply must hold just the objective that moved, with its id
  // and new score.
  EXPECT_EQ(cleared.body[wire::kUpdatedObjectivesKey], json::parse(R"([{"objective_id":)" + std::to_string(id) +
                                                                   R"(,"current_score":1}])"));
  EXPECT_EQ(cleared.body[wire::kStateSaveCounterKey], List()[wire::kStateSaveCounterKey]);

  // One of two is done, so the reward is refused as unfinished.
  RouteAnswer early = Collect(id);
  EXPECT_EQ(early.status, 400);
  EXPECT_EQ(early.code, wire::kCodeNotFinished);
  const std::string cashBefore = Balance("cash");
  // The second clear brings the score to the target of 2, and the same id can now be collected.
  Post(protocol::trash::kClearTrashPath);
  RouteAnswer paid = Collect(id);
  ASSERT_EQ(paid.status, 200) << paid.body.dump();
  EXPECT_EQ(paid.body["updated_currency_info"][0]["change"], "100");
  // Paying also counts as a change of state, and the reply must already carry the counter the next
  // list shows.
  EXPECT_EQ(paid.body[wire::kStateSaveCounterKey], List()[wire::kStateSaveCounterKey]);
  const std::string cashPaid = Balance("cash");
  RouteAnswer again = Collect(id);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.code, wire::kCodeAlreadyCollected);
  EXPECT_EQ(Balance("cash"), cashPaid) << "collecting twice pays once";
  EXPECT_NE(cashPaid, cashBefore);
  EXPECT_EQ(Collect(999).code, wire::kCodeUnknownObjective);
  // An id that is no number is a bad request, apart from the unknown but well-formed 999 above.
  EXPECT_EQ(Post(wire::kCollectPath, {{wire::kFieldObjectiveId, "x"}}).status, 400);
}

TEST_F(DailyObjectiveRoutesTest, TheAllDoneRewardIsPaidOnceADayAfterEveryDailyObjective) {
  // Creates the objectives that FinishDaily then completes. Their ids stay valid for the loop
  // below because the clock does not move.
  json list = List();
  EXPECT_EQ(Post(wire::kCollectAllDonePath).code, wire::kCodeNotAllDone);
  FinishDaily();
  for (const json& o : list[wire::kListKey])
    if (o["time_category"] == wire::kDaily) {
      ASSERT_EQ(Collect(o["objective_id"]).status, 200);
    }
  // Read after the single rewards are collected, so the difference below comes from the all-done
  // reward alone.
  const std::string gems = Balance("gem");
  RouteAnswer done = Post(wire::kCollectAllDonePath);
  ASSERT_EQ(done.status, 200) << done.body.dump();
  // The reward is recorded under the calendar day, 30 December at 00:00, not under the Thursday
  // that the renewal rounds to.
  EXPECT_EQ(done.body[wire::kAllDoneRewardedKey], eng::DateTime::FromUnixMs(Ms(2026, 12, 30)).ToIso8601());
  const std::string paid = Balance("gem");
  EXPECT_NE(paid, gems);
  EXPECT_EQ(Post(wire::kCollectAllDonePath).code, wire::kCodeAllDoneAlreadyRewarded);
  EXPECT_EQ(Balance("gem"), paid);
  *now_ = Ms(2027, 1, 1, 9);  // renewed: the new day's objectives are not done yet
  // No list is asked for in between, so the collect route itself must renew what is due. Otherwise
  // it would still see yesterday's finished objectives.
  EXPECT_EQ(Post(wire::kCollectAllDonePath).code, wire::kCodeNotAllDone);
}

}  // namespace
}  // namespace sheep::server

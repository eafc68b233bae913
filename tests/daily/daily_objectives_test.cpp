// The objectives panel on a scripted server: the countdowns aim at the next
// renewals, rows follow the kept list, the open button and its stars tell
// what waits, progress from other replies is taken in, a stale list is
// fetched, and a collect that the server does not confirm is undone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/app_call.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "daily/daily_objectives_scene.h"
#include "engine/base/date_time.h"
#include "engine/ui/canvas.h"
#include "protocol/daily_objectives.h"
#include "support/daily_objectives_support.h"
#include "ui/easy_find_in_parent.h"

using namespace sheep;
namespace wire = protocol::daily_objectives;
using testing_support::Obj;

namespace {

using M = DailyObjectivesManagerScript;


eng::DateTime Utc(int y, int mo, int d, int h = 0) { return eng::DateTime(y, mo, d, h, 0, 0, eng::DateTime::Kind::Utc); }

// Fixes the clock at Thursday 31 December 2026, 10:00 UTC, with the list renewed at 01:00 that
// day. From there a test changes one thing at a time, usually through Keep, and looks at the drawn
// rows or the requests sent.
class DailyObjectivesTest : public testing_support::ObjectivesSceneTest {
 protected:
  void SetUp() override {
    ObjectivesSceneTest::SetUp();
    SetNow(Utc(2026, 12, 31, 10));  // a Thursday
    testing_support::SignInGuestWithFreshToken(data(), account());  // a token fresh on that clock
    // A renewal stamp from the same day keeps the list from counting as stale unless a test
    // changes the stamp.
    user().last_time_daily_objectives_refreshed = Utc(2026, 12, 31, 1).ToIso8601();
  }
  void SetNow(eng::DateTime t) { clock->SetDeviceUtcMs(t.ToUnixMs()); }
  // Keeps the list with the server's counter agreeing, and draws it.
  void Keep(std::vector<DailyObjectivesListObject> list, int counter = 7) {
    DailyObjectivesListResult kept;
    // The counter is written to the list and to the user record alike; if the two differed, the
    // staleness check would fetch the list.
    kept.daily_objectives_state_save_counter = counter;
    kept.daily_objectives_list = std::move(list);
    kept.per_daily_objective_rewards = {{"cash", "100"}};
    kept.per_weekly_objective_rewards = {{"gem", "5"}};
    kept.all_daily_objectives_completed_rewards = {{"gem", "3"}};
    data().user_daily_objectives_list_result = kept;
    user().daily_objectives_state_save_counter = counter;
    objectives().DrawDailyObjectives();
  }
  // The reference points into the kept list, so it must not be held across a Keep, which replaces
  // that list.
  DailyObjectivesListObject& Kept(size_t i) { return data().user_daily_objectives_list_result->daily_objectives_list[i]; }
  eng::Node* DailyRow(size_t i) { return objectives().dailyObjectiveRows.at(i).get(); }
  static bool Shown(eng::Node* row, size_t part) { return PartOf(row, part)->activeSelf(); }
  static std::string TextOf(eng::Node* row, size_t part) { return PartOf(row, part)->Get<eng::ui::Text>()->text(); }
  bool Claimable() { return objectives().dailyObjectivesPanelOpenButtonClaimable->activeSelf(); }
  // A settings refresh leaves its time here. No test sets it back to zero, so it can show the
  // first repair in a test but not a second one.
  bool RepairStarted() { return account().lastSettingsRefreshTime != 0; }
  // Gives coroutines and scripted replies one second of frames to finish.
  void Settle() { engine->RunFor(1); }
};

// Targets follow from the renewal stamp and not from the clock: two of the daily ones lie before
// the fixture's 31 December. The stamp at 13:00 on the 30th counts as the 31st, giving 1 January,
// while the 10:00 stamps count for their own day. The weekly target is the next Monday, so for a
// Sunday both fall on the 28th.
TEST_F(DailyObjectivesTest, TheCountdownsAimAtTheNextRenewals) {
  const struct {
    const char* label;
    std::string refreshed;
    eng::DateTime daily, weekly;
  } cases[] = {
      {"a Wednesday afternoon counts as Thursday", Utc(2026, 12, 30, 13).ToIso8601(), Utc(2027, 1, 1), Utc(2027, 1, 4)},
      {"a Monday morning", Utc(2026, 12, 28, 10).ToIso8601(), Utc(2026, 12, 29), Utc(2027, 1, 4)},
      {"a Sunday morning", Utc(2026, 12, 27, 10).ToIso8601(), Utc(2026, 12, 28), Utc(2026, 12, 28)},
  };
  for (const auto& c : cases) {
    user().last_time_daily_objectives_refreshed = c.refreshed;
    Keep({Obj(1, wire::kTypePlayGames, 0, 0, 5)});
    EXPECT_EQ(objectives().dailyObjectivesCountdownScript->TargetTime(), c.daily) << c.label;
    EXPECT_EQ(objectives().weeklyObjectivesCountdownScript->TargetTime(), c.weekly) << c.label;
  }
  // Without a stamp there is no day to count from, and the target stays at year 1, far in the
  // past.
  user().last_time_daily_objectives_refreshed.clear();
  Keep({Obj(1, wire::kTypePlayGames, 0, 0, 5)});
  EXPECT_EQ(objectives().dailyObjectivesCountdownScript->TargetTime().Year(), 1) << "never renewed: zero at once";
  EXPECT_EQ(objectives().weeklyObjectivesCountdownScript->TargetTime().Year(), 1);
}

TEST_F(DailyObjectivesTest, RowsShowProgressFinishedAndCollectedObjectives) {
  // The arguments are id, type, category, score, target, then the collected flag and the game
  // type. Category 0 is daily and 1 is weekly.
  Keep({Obj(1, wire::kTypePlayGamesOfType, 0, 2, 5, false, 1), Obj(2, wire::kTypeClearTrash, 0, 2, 2),
        Obj(3, wire::kTypeChangeBuildingSkin, 0, 1, 1, true), Obj(4, wire::kTypeBuyCertificateStar, 0, 0, 0),
        Obj(5, 999, 0, 0, 1), Obj(6, wire::kTypeEarnLeaguePoints, 1, 40, 100), Obj(7, wire::kTypePlayGames, 2, 0, 1)});
  // Ids 1 to 5 are daily. The unknown type 999 still gets a row, which is hidden further down, so
  // row indices keep matching list indices.
  ASSERT_EQ(objectives().dailyObjectiveRows.size(), 5u);
  ASSERT_EQ(objectives().weeklyObjectiveRows.size(), 1u) << "category 2 is in neither list";

  eng::Node* progress = DailyRow(0);
  EXPECT_EQ(progress->Get<EasyFindInParent>()->Part(M::kRowHeader)->Get<eng::ui::Text>()->text(), "Play 5 Jump games");
  EXPECT_EQ(TextOf(progress, M::kRowProgressText), "2 / 5");
  // 2 of 5 fills 0.4 of the bar.
  EXPECT_FLOAT_EQ(PartOf(progress, M::kRowProgressFill)->Get<eng::ui::Image>()->fillAmount(), 0.4f);
  EXPECT_FALSE(Shown(progress, M::kRowCollectButton));
  // The fill's parent is the bar, which gives way to the collect button once the score reaches the
  // target, as the next row shows.
  EXPECT_TRUE(PartOf(progress, M::kRowProgressFill)->parent()->activeSelf());
  // Just the start is compared, because the reward text goes on after the amount.
  EXPECT_TRUE(TextOf(progress, M::kRowRewardText).starts_with("100 ")) << TextOf(progress, M::kRowRewardText);

  EXPECT_TRUE(Shown(DailyRow(1), M::kRowCollectButton)) << "score = target: the collect look";
  EXPECT_FALSE(PartOf(DailyRow(1), M::kRowProgressFill)->parent()->activeSelf());
  EXPECT_TRUE(Shown(DailyRow(2), M::kRowCollectedMark));
  EXPECT_FLOAT_EQ(DailyRow(2)->Get<eng::ui::OpacityGroup>()->alpha(), 0.5f);
  EXPECT_TRUE(Shown(DailyRow(3), M::kRowCollectButton)) << "a target of 0 is finished";
  // 0 of 0 must give a full bar and not the result of a division by zero.
  EXPECT_FLOAT_EQ(PartOf(DailyRow(3), M::kRowProgressFill)->Get<eng::ui::Image>()->fillAmount(), 1.0f);
  EXPECT_FALSE(DailyRow(4)->activeSelf()) << "a type without texts";
  EXPECT_EQ(TextOf(objectives().weeklyObjectiveRows[0].get(), M::kRowProgressText), "40 / 100");
  // Rows 1 and 3 are finished but not collected, and one such row is enough.
  EXPECT_TRUE(Claimable());

  // The same number of rows: redrawn in place, the reward text too.
  eng::Node* first = DailyRow(0);
  // Changed in the kept list directly, so the redraw alone has to bring the new amount into the
  // row.
  data().user_daily_objectives_list_result->per_daily_objective_rewards = {{"cash", "250"}};
  objectives().DrawDailyObjectives();
  // The same pointer shows that the row was reused. Row pointers held by a test stay good across a
  // redraw with an equal number of rows.
  EXPECT_EQ(DailyRow(0), first);
  EXPECT_TRUE(TextOf(first, M::kRowRewardText).starts_with("250 ")) << TextOf(first, M::kRowRewardText);
}

TEST_F(DailyObjectivesTest, TheOpenButtonAndStarsTellWhatWaits) {
  // Writes one character per star: a dash when hidden, an asterisk for the full sprite, an o for
  // the empty one.
  auto stars = [&] {
    std::string s;
    for (auto& star : objectives().dailyObjectivesPanelButtonStarsList)
      s += !star->node().activeSelf() ? '-' : star->sprite == objectives().star_icon ? '*' : 'o';
    return s;
  };
  // No daily objectives: the all-done row shows 0 of 1 with its bar; only a weekly one waiting changes the look.
  Keep({Obj(1, wire::kTypePlayGames, 1, 1, 5)});
  eng::Node* allDone = objectives().dailyObjectivesPanel_FinishAllToGetRewardText.get();
  EXPECT_EQ(TextOf(allDone, M::kRowProgressText), "0 / 1");
  EXPECT_TRUE(Shown(allDone, M::kRowProgressFill));
  EXPECT_FALSE(Shown(allDone, M::kRowCollectButton));
  EXPECT_FALSE(Claimable());
  // Only the score differs from the list before, 5 of 5 instead of 1 of 5, so the finished weekly
  // objective is what turns the button.
  Keep({Obj(1, wire::kTypePlayGames, 1, 5, 5)});
  EXPECT_TRUE(Claimable());

  // Eight objectives, seven collected: the eighth star waits for the last.
  std::vector<DailyObjectivesListObject> eight;
  // The first four are daily and the last four weekly; just index 2, a daily one, is not
  // collected.
  for (int i = 0; i < 8; ++i) eight.push_back(Obj(i + 1, wire::kTypePlayGames, i < 4 ? 0 : 1, 5, 5, i != 2));
  Keep(eight);
  // Stars fill from the left by count, so the gap at index 2 shows as an empty eighth star and not
  // as an empty third one.
  EXPECT_EQ(stars(), "*******o");
  // This completes the four daily objectives, so no single row waits any longer and the button's
  // look rests on the all-done reward.
  Kept(2).collected = true;
  objectives().DrawDailyObjectives();
  EXPECT_EQ(stars(), "********");
  EXPECT_TRUE(Claimable()) << "all daily collected: the all-done reward waits";
  EXPECT_TRUE(Shown(allDone, M::kRowCollectButton));
  // A stamp on the current day marks the reward as taken, which turns the button off and swaps
  // collect for the mark.
  user().last_time_all_daily_objectives_done_rewarded = Utc(2026, 12, 31).ToIso8601();
  objectives().DrawDailyObjectives();
  EXPECT_FALSE(Claimable()) << "taken today";
  EXPECT_TRUE(Shown(allDone, M::kRowCollectedMark));
  Keep({Obj(1, wire::kTypePlayGames, 0, 0, 5)});
  // One objective uses one star; the seven spare ones are hidden rather than shown empty.
  EXPECT_EQ(stars(), "o-------");
}

TEST_F(DailyObjectivesTest, UpdatesFromOtherRepliesRaiseKeptObjectivesOrFetchTheList) {
  // The fetch never gets an answer, so whatever the rows show comes from
  // ApplyUpdatedDailyObjectives and not from a new list.
  net->On("POST", std::string("*") + wire::kListPath).Hang();
  Keep({Obj(1, wire::kTypePlayGames, 0, 1, 5), Obj(2, wire::kTypeClearTrash, 1, 0, 2)});
  // Score = target: the collect look, and the button claimable.
  objectives().ApplyUpdatedDailyObjectives(UpdatedDailyObjectivesResult{8, {{2, 2}}});
  EXPECT_EQ(user().daily_objectives_state_save_counter, 8);
  EXPECT_EQ(data().user_daily_objectives_list_result->daily_objectives_state_save_counter, 8);
  EXPECT_TRUE(Shown(objectives().weeklyObjectiveRows[0].get(), M::kRowCollectButton));
  EXPECT_TRUE(Claimable());
  EXPECT_EQ(Sent(wire::kListPath), 0u);

  // One kept, one unknown: the kept one changes, the list is fetched once, nothing is drawn.
  objectives().ApplyUpdatedDailyObjectives(UpdatedDailyObjectivesResult{9, {{1, 3}, {42, 1}}});
  Settle();
  EXPECT_EQ(Kept(0).current_score, 3);
  EXPECT_EQ(TextOf(DailyRow(0), M::kRowProgressText), "1 / 5") << "no redraw until the list comes";
  EXPECT_EQ(Sent(wire::kListPath), 1u);

  // An empty list of entries only takes the counter and redraws.
  objectives().ApplyUpdatedDailyObjectives(UpdatedDailyObjectivesResult{10, {}});
  EXPECT_EQ(user().daily_objectives_state_save_counter, 10);
  // The 3 was stored by the update before; this call brings no score and merely makes it visible.
  EXPECT_EQ(TextOf(DailyRow(0), M::kRowProgressText), "3 / 5");
}

// The replies come through an ordinary AppCall, so this covers how objective fields are picked out
// of any paid action's answer. A missing counter must not be read as 0, which would make the two
// sides disagree or wipe the count.
TEST_F(DailyObjectivesTest, AReplyWithoutObjectiveFieldsLeavesBothCountersAsTheyWere) {
  Keep({Obj(1, wire::kTypePlayGames, 0, 1, 5)}, 7);
  const struct {
    const char* body;
    int counter;
    int64_t score;
  } cases[] = {
      {R"({"ok":true})", 7, 1},
      {R"({"updated_daily_objectives":[{"objective_id":1,"current_score":2}]})", 7, 2},
      {R"({"daily_objectives_state_save_counter":9,"updated_daily_objectives":[]})", 9, 2},
  };
  // State carries over from case to case: the score of 2 from the second reply is still expected
  // after the third, whose entry list is empty.
  for (const auto& c : cases) {
    // Each reply serves one request, so the next pass gets its own.
    net->On("POST", "*/paid").Reply(200, c.body).Times(1);
    // Shared ownership keeps the flag alive for the coroutine even if the assertion below leaves
    // the test early.
    auto done = std::make_shared<bool>(false);
    // Account and flag are passed as parameters because a coroutine keeps its parameters in its
    // frame, whereas captures would sit in a temporary lambda that is gone after this statement.
    eng::Spawn([](UserBaseFunctionsScript* a, std::shared_ptr<bool> out) -> eng::Task<> {
      co_await a->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, "/paid", {}, {}, call_policy::kPaidAction);
      *out = true;
    }(&account(), done));
    ASSERT_TRUE(engine->RunUntil([&] { return *done; }, 30)) << c.body;
    EXPECT_EQ(user().daily_objectives_state_save_counter, c.counter) << c.body;
    EXPECT_EQ(data().user_daily_objectives_list_result->daily_objectives_state_save_counter, c.counter) << c.body;
    EXPECT_EQ(Kept(0).current_score, c.score) << c.body;
  }
}

// A fetch is due when the list is missing, the counters differ, or the renewal day is before today
// or unknown. The stamp at 13:00 today counts as tomorrow, and a later day is no reason to fetch.
TEST_F(DailyObjectivesTest, TheCheckFetchesOnlyAStaleList) {
  net->On("POST", std::string("*") + wire::kListPath).Hang();
  const struct {
    const char* label;
    std::function<void()> set;
    bool fetches;
  } cases[] = {
      {"agreeing counters, renewed today", [] {}, false},
      {"renewal day later than now", [&] { user().last_time_daily_objectives_refreshed = Utc(2026, 12, 31, 13).ToIso8601(); }, false},
      {"renewed yesterday", [&] { user().last_time_daily_objectives_refreshed = Utc(2026, 12, 30, 9).ToIso8601(); }, true},
      {"never renewed", [&] { user().last_time_daily_objectives_refreshed.clear(); }, true},
      {"counters differ", [&] { user().daily_objectives_state_save_counter = 8; }, true},
      {"no kept list", [&] { data().user_daily_objectives_list_result.reset(); }, true},
  };
  for (const auto& c : cases) {
    // Every case starts again from an agreeing list and a stamp of today, so its own change is the
    // sole possible reason for a fetch.
    Keep({Obj(1, wire::kTypePlayGames, 0, 1, 5)});
    user().last_time_daily_objectives_refreshed = Utc(2026, 12, 31, 1).ToIso8601();
    c.set();
    // Requests add up over the whole test, hence the difference.
    const size_t before = Sent(wire::kListPath);
    objectives().CheckIfSavedDailyObjectivesStateSameAsServer();
    Settle();
    EXPECT_EQ(Sent(wire::kListPath) - before, c.fetches ? 1u : 0u) << c.label;
    engine->RunFor(M::kFetchThrottleSeconds);  // past the throttle for the next case
  }
  // Within the throttle a second check sends nothing.
  user().last_time_daily_objectives_refreshed.clear();
  const size_t before = Sent(wire::kListPath);
  objectives().CheckIfSavedDailyObjectivesStateSameAsServer();
  objectives().CheckIfSavedDailyObjectivesStateSameAsServer();
  Settle();
  EXPECT_EQ(Sent(wire::kListPath) - before, 1u);
}

TEST_F(DailyObjectivesTest, ACollectIsCreditedAtOnceAndUndoneWhenTheServerRefusesIt) {
  // With the list request left open, the repair cannot bring a new list, and the restored row must
  // come from the undo itself.
  net->On("POST", std::string("*") + wire::kListPath).Hang();
  Keep({Obj(1, wire::kTypeClearTrash, 0, 2, 2), Obj(2, wire::kTypePlayGames, 0, 0, 5)});
  // Refuses one request; the confirmed collect further down has its own reply.
  net->On("POST", std::string("*") + wire::kCollectPath)
      .Reply(409, R"({"errors":{"code":"daily_objective_already_collected","message":"taken"}})")
      .Times(1);
  PartOf(DailyRow(0), M::kRowCollectButton)->Get<eng::ui::Button>()->onClick();
  // 100 at the start plus the daily reward of 100, with no frame run since the tap.
  EXPECT_EQ(Amount("cash"), eng::Decimal(200)) << "credited before the server answers";
  EXPECT_TRUE(Kept(0).collected);
  EXPECT_FALSE(Shown(DailyRow(0), M::kRowCollectButton));
  Settle();
  // The form is a list of name and value pairs, and the id is sent as text.
  const auto form = net->LastSentTo(wire::kCollectPath).form;
  EXPECT_NE(std::find(form.begin(), form.end(), std::pair<std::string, std::string>(wire::kFieldObjectiveId, "1")),
            form.end());
  EXPECT_EQ(Amount("cash"), eng::Decimal(100)) << "the credit is taken back";
  EXPECT_FALSE(Kept(0).collected);
  // Still the 7 from Keep: a refused collect must not move the counter.
  EXPECT_EQ(data().user_daily_objectives_list_result->daily_objectives_state_save_counter, 7);
  EXPECT_TRUE(Shown(DailyRow(0), M::kRowCollectButton));
  EXPECT_TRUE(RepairStarted());

  // Confirmed: the balances and the counter are the server's.
  net->On("POST", std::string("*") + wire::kCollectPath)
      .Reply(200, R"({"updated_currency_info":[{"name":"cash","count":"200","change":"100"}],)"
                  R"("daily_objectives_state_save_counter":8})");
  PartOf(DailyRow(0), M::kRowCollectButton)->Get<eng::ui::Button>()->onClick();
  engine->RunFor(4);
  EXPECT_EQ(Amount("cash"), eng::Decimal(200));
  EXPECT_EQ(user().daily_objectives_state_save_counter, 8);
  EXPECT_TRUE(Shown(DailyRow(0), M::kRowCollectedMark));
}

TEST_F(DailyObjectivesTest, AFailedAllDoneCollectRestoresTheCreditTheButtonAndTheDay) {
  // The one daily objective is already collected, so the all-done reward is due as soon as the
  // stamp below lies on an earlier day.
  Keep({Obj(1, wire::kTypeClearTrash, 0, 2, 2, true)});
  user().last_time_all_daily_objectives_done_rewarded = Utc(2026, 12, 30).ToIso8601();
  objectives().DrawDailyObjectives();
  eng::Node* allDone = objectives().dailyObjectivesPanel_FinishAllToGetRewardText.get();
  ASSERT_TRUE(Shown(allDone, M::kRowCollectButton));
  // The body is no JSON, so the undo has to work without an error code to read.
  net->On("POST", std::string("*") + wire::kCollectAllDonePath).Reply(500, "oops");
  objectives().CollectFinishedAllObjectivesReward();
  // 10 gem plus the all-done reward of 3.
  EXPECT_EQ(Amount("gem"), eng::Decimal(13));
  EXPECT_TRUE(Shown(allDone, M::kRowCollectedMark)) << "taken at once";
  Settle();
  EXPECT_EQ(Amount("gem"), eng::Decimal(10));
  // The earlier stamp must come back as it was. Clearing it would lose the day of the last reward,
  // and keeping today's would withhold the button.
  EXPECT_EQ(user().last_time_all_daily_objectives_done_rewarded, Utc(2026, 12, 30).ToIso8601());
  EXPECT_TRUE(Shown(allDone, M::kRowCollectButton));
  EXPECT_TRUE(RepairStarted());
}

}  // namespace

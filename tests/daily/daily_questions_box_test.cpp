// The daily-question box on a scripted server: the question day, the save
// counter, the rollback of a failed save, the reload, the scores, the
// calendar's reach and the privacy posts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_questions_box_script.h"
#include "engine/scene/world.h"
#include "engine/text/culture.h"
#include "engine/ui/graphic.h"
#include "protocol/daily_questions.h"
#include "protocol/daily_settings.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"

using namespace sheep;
namespace wire = protocol::daily_questions;
namespace dq = sheep::daily_questions;

namespace {

// No kind is given, so these are plain local times. The hour defaults to noon, which is why
// comparisons with a bare date pass 0.
eng::DateTime At(int y, int mo, int d, int h = 12, int mi = 0) { return eng::DateTime(y, mo, d, h, mi); }

// The result is as if seven hours were taken off: 06:59 becomes 23:59 of the 9th, 07:00 becomes
// midnight of the 10th, and 00:30 on 1 March falls on 28 February.
TEST(DailyQuestionRulesTest, TheQuestionDayStartsAtSeven) {
  EXPECT_EQ(dq::QuestionDay(At(2026, 3, 10, 6, 59)).Date(), At(2026, 3, 9, 0));
  EXPECT_EQ(dq::QuestionDay(At(2026, 3, 10, 7, 0)).Date(), At(2026, 3, 10, 0));
  EXPECT_EQ(dq::QuestionDay(At(2026, 3, 1, 0, 30)).Date(), At(2026, 2, 28, 0)) << "across a month";
}

TEST(DailyQuestionRulesTest, ScoresSumTheirTermsInOrder) {
  // Missing answers, given as -1, still add fixed amounts: three times 0.65, then 0.1, and 1.1 for
  // the last answer of 4, together 3.15.
  EXPECT_FLOAT_EQ(dq::ComputeOverallScore(-1, -1, -1, -1, 4), 0.65f + 0.65f + 0.65f + 0.1f + 1.1f);
  EXPECT_NEAR(dq::ComputeOverallScore(-1, -1, -1, -1, 4), 3.15f, 1e-6);
  EXPECT_NEAR(dq::ComputeOverallScore(4, 4, 4, 11, 4), 5.6f, 1e-6) << "a start outside 7..9 adds nothing";
  // Moving the start from 11 to 8 adds 0.6, from 5.6 to 6.2. The same answers give 5.9 and 6.1
  // below because the day and sleep scores weigh them differently.
  EXPECT_NEAR(dq::ComputeOverallScore(4, 4, 4, 8, 4), 6.2f, 1e-6);
  EXPECT_NEAR(dq::ComputeDayScore(4, 4, 4, 8, 4), 5.9f, 1e-6);
  EXPECT_NEAR(dq::ComputeSleepScore(4, 4, 4, 8, 4), 6.1f, 1e-6);
  // The lowest answers give a real score of 0, unlike missing ones.
  EXPECT_EQ(dq::ComputeDayScore(0, 0, 0, 0, 0), 0.f);
}

TEST(DailyQuestionRulesTest, SharesAndTheirReaders) {
  // The second argument is the highest answer, so there are five shares. Of the five values, 0, 4
  // and 4 are on the scale, giving 1/3 and 2/3.
  EXPECT_EQ(DailyQuestionsBoxScript::GetAnswerShares({0, 4, 4, -1, 7}, 4),
            (std::vector<float>{1.f / 3, 0, 0, 0, 2.f / 3}))
      << "values off the scale count for nothing";
  // With no valid answer the shares are zeros, not a division by zero.
  EXPECT_EQ(DailyQuestionsBoxScript::GetAnswerShares({-1, -1}, 4), std::vector<float>(5, 0.f));
  // Each entry is question, answer and share in percent; answers 0 and 1 tie at 30.
  std::vector<GlobalDailyAnswerObject> moods{{0, 0, 30}, {0, 1, 30}, {0, 2, 20}, {0, 3, 10}, {0, 4, 10}};
  EXPECT_EQ(dq::MostCommonAnswer(moods, 0), 0) << "the lowest of the tied answers";
  EXPECT_EQ(dq::EnergyLevel({{2, 4, 100}}), 8);
  EXPECT_EQ(dq::EnergyLevelSprite(8), 7);
  // The weighted answer is 0.125 + 0.75 + 1.5 = 2.375, and the level is 4, not the 5 that rounding
  // its double, 4.75, would give.
  EXPECT_EQ(dq::EnergyLevel({{2, 1, 12.5f}, {2, 2, 37.5f}, {2, 3, 50}}), 4);
  // Halves go to the even neighbour, so one of these goes down and the other up, and together they
  // still make 50.
  EXPECT_EQ(dq::RoundHalfEven(12.5), 12);
  EXPECT_EQ(dq::RoundHalfEven(37.5), 38);
}

TEST(DailyQuestionRulesTest, OlderDatesOpenWithinTheirReach) {
  // The time of day matters because cells start at midnight: the cell 3 days ahead begins 2 days
  // and 9 hours from now, while the one 3 days back began 3 days and 15 hours ago. Cases sit on
  // both sides of each limit.
  const eng::DateTime now = At(2026, 3, 10, 15);
  struct Case {
    int cellOffset;
    bool premium;
    dq::OlderDateAccess expected;
  } cases[] = {
      {-3, false, dq::OlderDateAccess::NeedsPremium}, {-2, false, dq::OlderDateAccess::Opens},
      {0, false, dq::OlderDateAccess::Opens},         {3, false, dq::OlderDateAccess::Opens},
      {4, false, dq::OlderDateAccess::OutOfReach},    {-400, true, dq::OlderDateAccess::Opens},
      {19, true, dq::OlderDateAccess::Opens},         {20, true, dq::OlderDateAccess::OutOfReach},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cellOffset) + (c.premium ? " premium" : ""));
    const eng::DateTime cell = now.Date().AddDays(c.cellOffset);
    EXPECT_EQ(dq::OlderDateAccessFor(dq::WholeDaysBetween(now, cell), c.premium), c.expected);
  }
}

// A name may hold characters that mean something in an address. Left unescaped, a slash would open
// another segment, a question mark a query and a hash a fragment. A leading slash is dropped, and
// an empty name gives no address at all.
TEST(DailyQuestionRulesTest, AFriendsProfilePathStaysOneSegmentOnTheSite) {
  const std::string site = std::string(DailyQuestionsBoxScript::kProfileSite) + "/";
  EXPECT_EQ(dq::FriendProfileAddress("bea"), site + "bea");
  EXPECT_EQ(dq::FriendProfileAddress("/u/bea"), site + "u%2Fbea");
  EXPECT_EQ(dq::FriendProfileAddress("..@evil.test/x?y#z"), site + "..%40evil.test%2Fx%3Fy%23z");
  EXPECT_FALSE(dq::FriendProfileAddress(""));
}

// Runs the box at 15:00 on 10 March 2026 with a signed-in player and empty answer lists, against
// replies that each test scripts for itself.
class DailyQuestionsBoxTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    // SetLocal depends on this zone: it passes a local time to the device clock as UTC, which is
    // right just while the two are equal.
    clock->SetTimeZone("UTC");
    SetLocal(At(2026, 3, 10, 15));
    eng::World::RegisterScene("DailyQuestionsBoxTest", [](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, {"https://web1.test"}, {"https://app1.test"});
      auto& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
      AddManager(b.Object("DailyBox"), hub, &MainScript::dailyQuestionsBoxScript);
    });
    engine->world().LoadSceneNow("DailyQuestionsBoxTest");
    PlayerData& d = data();
    UserBaseFunctionsScript& account = *hub().userBaseScript;
    account.appserverurl = "https://app1.test";
    account.appserverurl_array = {"https://app1.test"};
    testing_support::SignInGuestWithFreshToken(d, account);
    d.user = testing_support::UserRecord("w-u1", "u1");
    d.appUser = AppUserObject{};
    // Two frames let the scene's scripts start with the account filled in.
    engine->Step(2);
  }
  // Relabels the time as UTC without shifting it.
  void SetLocal(const eng::DateTime& t) {
    clock->SetDeviceUtcMs(t.WithKind(eng::DateTime::Kind::Utc).ToUnixMs());
  }
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  DailyQuestionsBoxScript& box() { return *hub().dailyQuestionsBoxScript; }
  // One list per question, by index. The reference is into the player data, so tests can plant
  // records through it.
  std::vector<DailyQuestionAnswerObject>& Answers(int q) { return data().dailyQuestionAnswers[q]; }
  size_t SentTo(const char* path) {
    size_t n = 0;
    for (const auto& r : net->sent())
      if (r.url.ends_with(path)) ++n;
    return n;
  }
  // A missing field gives a marker text, which cannot be mistaken for a field sent empty.
  static std::string Field(const eng::ScriptedTransport::SentRequest& r, const char* name) {
    for (const auto& [k, v] : r.form)
      if (k == name) return v;
    return "<none>";
  }

  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(DailyQuestionsBoxTest, AnswersBefore7AreForYesterdayAndTheDateTravelsAlone) {
  // Left unanswered so that no reload replaces the lists whose records are counted at the end.
  net->On("POST", std::string("*") + wire::kAllAnswersPath).Hang();
  net->On("POST", "*").Reply(200, R"({"daily_question_answers_save_counter":1})");
  SetLocal(At(2026, 3, 10, 6, 59));
  box().RedrawTodayAnswers();
  box().AnswerDailyQuestionCall(0, 3, false);
  engine->Step(5);
  // One minute before seven the answer still belongs to the 9th, and the field holds the date with
  // no time.
  EXPECT_EQ(Field(net->LastSentTo(wire::kAnswerPath), wire::kFieldAnswerDate), "2026-03-09");
  SetLocal(At(2026, 3, 10, 7, 0));
  box().RedrawTodayAnswers();
  box().AnswerDailyQuestionCall(0, 4, false);
  box().AnswerDailyQuestionCall(0, 2, false);  // a change of the same day keeps one record
  engine->Step(5);
  EXPECT_EQ(Field(net->LastSentTo(wire::kAnswerPath), wire::kFieldAnswerDate), "2026-03-10");
  // Three answers make two records, one for the 9th and one for the 10th; the second answer of the
  // 10th overwrote the 4.
  ASSERT_EQ(Answers(0).size(), 2u);
  EXPECT_EQ(Answers(0)[1].answer_index, 2);
}

// From 41 the save must bring 42, as a number or as text. A jump to 43 means that another save
// happened which this device has not seen; like an unreadable or missing counter, it leads to a
// reload, whose reply sets 7.
TEST_F(DailyQuestionsBoxTest, TheSaveCounterMovesOnlyByOneElseAllAnswersReload) {
  struct Case {
    const char* reply;
    int counterAfter;
    size_t reloads;
  } cases[] = {{R"({"daily_question_answers_save_counter":42})", 42, 0},
               {R"({"daily_question_answers_save_counter":"42"})", 42, 0},
               {R"({"daily_question_answers_save_counter":43})", 7, 1},
               {R"({"daily_question_answers_save_counter":"x"})", 7, 1},
               {R"({})", 7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    net->On("POST", std::string("*") + wire::kAnswerPath).Reply(200, c.reply).Times(1);
    net->On("POST", std::string("*") + wire::kAllAnswersPath).Reply(200, R"({"daily_question_answers_save_counter":7})").Times(1);
    // Both copies of the counter are put back to 41, or the next case would start from the result
    // of the one before.
    data().daily_question_answers_save_counter = 41;
    data().appUser->pellowvarne_user.daily_question_answers_save_counter = 41;
    const size_t before = SentTo(wire::kAllAnswersPath);
    box().AnswerDailyQuestionCall(1, 2, false);
    engine->Step(10);
    EXPECT_EQ(SentTo(wire::kAllAnswersPath) - before, c.reloads);
    EXPECT_EQ(data().daily_question_answers_save_counter, c.counterAfter);
  }
}

TEST_F(DailyQuestionsBoxTest, AFailedSaveBringsBackTheEarlierAnswerAndDropsOnlyWhatItAdded) {
  net->On("POST", std::string("*") + wire::kAnswerPath).Reply(500, R"({"errors":{"code":"","message":"down"}})");
  // The reload stays open, so the lists checked below show the undo and not the server's data.
  net->On("POST", std::string("*") + wire::kAllAnswersPath).Hang();
  box().RedrawTodayAnswers();
  // An answer of 1 from 09:00 the same day, which the call below changes to 4 in place.
  Answers(2).emplace_back(std::nullopt, At(2026, 3, 10, 9), 2, 1);
  box().AnswerDailyQuestionCall(2, 4, false);
  EXPECT_EQ(Answers(2).front().answer_index, 4) << "optimistic";
  engine->Step(10);
  ASSERT_EQ(Answers(2).size(), 1u);
  EXPECT_EQ(Answers(2).front().answer_index, 1) << "the earlier answer is back";

  // Question 4 has no record yet, so undoing the save means removing the one that the call added
  // rather than restoring a value.
  box().AnswerDailyQuestionCall(4, 0, false);
  engine->Step(10);
  EXPECT_TRUE(Answers(4).empty()) << "a record the call added goes";
}

// With true as its last argument the call answers for olderQuestionDate. The 12th lies after the
// question day, the 10th, so it must neither send anything nor add a record.
TEST_F(DailyQuestionsBoxTest, NoAnswerIsSavedForADayAfterTheQuestionDay) {
  box().olderQuestionDate = At(2026, 3, 12, 0);
  box().AnswerDailyQuestionCall(0, 1, true);
  engine->Step(5);
  EXPECT_EQ(SentTo(wire::kAnswerPath), 0u);
  EXPECT_TRUE(Answers(0).empty());
}

TEST_F(DailyQuestionsBoxTest, AReloadDropsRecordsItCannotPlaceAndSetsBothCounters) {
  // Of the five entries two survive. Index 7 lies outside the five questions, "zero" is no number
  // and the fourth is no object; the empty date is kept but stands at the minimum time.
  net->On("POST", std::string("*") + wire::kAllAnswersPath)
      .Reply(200, R"({"daily_question_answers":[
          {"local_date":"2026-03-09","question_index":0,"answer_index":3},
          {"local_date":"2026-03-09","question_index":7,"answer_index":1},
          {"local_date":"2026-03-08","question_index":"zero","answer_index":1},
          "not a record",
          {"local_date":"","question_index":1,"answer_index":2}],
        "daily_question_answers_save_counter":9})");
  // A local record that the reply does not contain, planted to show that the reload replaces the
  // lists and does not merge into them.
  Answers(3).emplace_back(std::nullopt, At(2026, 3, 1), 3, 5);
  box().BulkFetchAllSavedAnswersFromServer();
  engine->Step(10);
  ASSERT_EQ(Answers(0).size(), 1u);
  EXPECT_EQ(Answers(0)[0].local_datetime.Date(), At(2026, 3, 9, 0));
  ASSERT_EQ(Answers(1).size(), 1u);
  EXPECT_EQ(Answers(1)[0].local_datetime, eng::DateTime::Min()) << "an empty date matches no day";
  EXPECT_TRUE(Answers(3).empty()) << "the lists are replaced";
  // There is still one list for every question, including those for which nothing came.
  EXPECT_EQ(data().dailyQuestionAnswers.size(), 5u);
  EXPECT_EQ(data().daily_question_answers_save_counter, 9);
  EXPECT_EQ(data().appUser->pellowvarne_user.daily_question_answers_save_counter, 9);

  // A reply that is no JSON object leaves lists and counters.
  net->On("POST", std::string("*") + wire::kAllAnswersPath).Reply(200, "[1,2");
  box().BulkFetchAllSavedAnswersFromServer();
  engine->Step(10);
  EXPECT_EQ(Answers(0).size(), 1u);
}

TEST_F(DailyQuestionsBoxTest, AnswersForDaysFillsEveryDayAndAnAverageOfZeroIsAScore) {
  Answers(0).emplace_back(std::nullopt, At(2026, 2, 9, 8), 0, 1);
  Answers(0).emplace_back(std::nullopt, At(2026, 3, 10, 8), 0, 4);
  // Both ends count: 29 days before 10 March is 9 February, which makes 30 entries. Days without
  // an answer hold -1, here all but the first and last.
  std::vector<int> days = box().GetAnswersForDays(0, At(2026, 3, 10).AddDays(-29), At(2026, 3, 10));
  ASSERT_EQ(days.size(), 30u);
  EXPECT_EQ(days.front(), 1);
  EXPECT_EQ(days.back(), 4);
  EXPECT_EQ(std::count(days.begin(), days.end(), -1), 28);

  // Premium, one day answered with the lowest answers: the day score is 0, and shows as 0.
  auto& text = eng::NewUiObject("ScoreText").Add<eng::ui::Text>();
  box().dayScoreNumberText = &text;
  // A VIP tier above 0 is what makes the player premium for the summary.
  data().appUser->top_vip_tier = 1;
  // Assigning the lists also drops the two records planted earlier, so the averages rest on the
  // 9th alone.
  for (int q = 0; q < 5; ++q) data().dailyQuestionAnswers[q] = {{std::nullopt, At(2026, 3, 9), q, 0}};
  box().DrawScoreSummary();
  EXPECT_EQ(text.text(), "0.00");
  // With no answers the placeholder appears, so the summary must tell "no data" from an average of
  // 0.
  for (int q = 0; q < 5; ++q) data().dailyQuestionAnswers[q].clear();
  box().DrawScoreSummary();
  EXPECT_EQ(text.text(), DailyQuestionsBoxScript::kScorePlaceholder);
}

TEST_F(DailyQuestionsBoxTest, RefreshesReloadOnlyWhenCloseTogetherAndTheComparisonFetchIsThrottled) {
  net->On("POST", "*").Reply(200, "{}");
  engine->RunFor(40);  // past the first 30 s, whose refresh would reload
  // Returns the number of reloads that one refresh caused, whatever was sent before it.
  auto reloadsAfterRefresh = [&] {
    const size_t before = SentTo(wire::kAllAnswersPath);
    box().RefreshDailyQuestionsPanel(nullptr);
    engine->Step(3);
    return SentTo(wire::kAllAnswersPath) - before;
  };
  EXPECT_EQ(reloadsAfterRefresh(), 0u);
  engine->RunFor(10);
  EXPECT_EQ(reloadsAfterRefresh(), 1u) << "a second refresh within 30 s reloads";
  engine->RunFor(10);
  // This refresh also comes about ten seconds after the one before, yet the reload in between has
  // used up the pair, so quick refreshes do not reload each time.
  EXPECT_EQ(reloadsAfterRefresh(), 0u) << "and the one after it does not";

  // Taken after the last refresh, which has already sent its own comparison fetch and so started
  // the throttle.
  const size_t fetches = SentTo(wire::kGlobalAnswersPath);
  box().FetchGlobalAnswersFromServer();
  engine->Step(3);
  EXPECT_EQ(SentTo(wire::kGlobalAnswersPath), fetches) << "within 7 s of the refresh's fetch";
  // No direct fetch call follows, so the one new request comes from the set-up itself, though the
  // seven seconds are not over.
  box().SetUpDailyQuestionsBox();
  engine->Step(3);
  EXPECT_EQ(SentTo(wire::kGlobalAnswersPath), fetches + 1) << "a set-up lets the next one through";
}

TEST_F(DailyQuestionsBoxTest, CultureDecidesTheHourDisplayAndTheCalendarsFirstWeekday) {
  struct Case {
    const char* culture;
    int8_t shows12;
    int firstDay;
    const char* region;
  } cases[] = {{"en-US", 1, 0, "US"}, {"de-DE", 0, 1, "DE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.culture);
    eng::culture::SetCurrent(c.culture);
    // -1 stands for a format not chosen yet, so ApplyHourFormat has to take it from the culture.
    // Without this line the second case would find the first one's result.
    data().daily_question_sleep_start_time_show_12_hours = -1;
    box().ApplyHourFormat();
    EXPECT_EQ(data().daily_question_sleep_start_time_show_12_hours, c.shows12);
    EXPECT_EQ(eng::culture::Current().firstDayOfWeek, c.firstDay);
    EXPECT_EQ(eng::culture::Current().region, c.region);
  }
  // 2026-03-01 is a Sunday: Monday-first weeks start the grid six days earlier.
  ASSERT_EQ(At(2026, 3, 1).DayOfWeek(), 0);
  // Sunday is the last day of a Monday-first week, so the grid begins on Monday 23 February.
  EXPECT_EQ(dq::CalendarGridStart(At(2026, 3, 1, 0), 1), At(2026, 2, 23, 0));
  EXPECT_EQ(dq::CalendarGridStart(At(2026, 3, 1, 0), 0), At(2026, 3, 1, 0)) << "no leading days";
}

TEST_F(DailyQuestionsBoxTest, PrivacyPostsOneAtATimeAndAFailurePutsTheChoiceBack) {
  namespace settings = protocol::daily_settings;
  // The half-second delay keeps the first post in flight while the second choice is made.
  net->On("POST", std::string("*") + settings::kSettingsPath).Reply(200, R"({"result":"success"})").After(0.5).Times(2);
  box().OpenDailyQuestionSettings();
  box().SetKeepAnswersOutOfGlobalData(true);
  box().SetHideAnswersFromFriends(true);  // while the first post is out
  engine->Step(2);
  // The second choice is remembered but not sent yet; two posts at once could reach the server in
  // the wrong order.
  EXPECT_EQ(SentTo(settings::kSettingsPath), 1u) << "one post in flight";
  // Long enough for the first reply, the follow-up post and its reply.
  engine->RunFor(2);
  ASSERT_EQ(SentTo(settings::kSettingsPath), 2u);
  // A post carries both switches, so the follow-up must hold the first choice as well as the
  // second.
  const auto last = net->LastSentTo(settings::kSettingsPath);
  EXPECT_EQ(Field(last, settings::kFieldKeepAnswersOutOfGlobalData), "true");
  EXPECT_EQ(Field(last, settings::kFieldHideAnswersFromFriends), "true") << "the newest state";

  net->On("POST", std::string("*") + settings::kSettingsPath).Reply(500, R"({"errors":{"code":"","message":"x"}})");
  box().SetHideAnswersFromFriends(false);
  engine->RunFor(2);
  // The last post that succeeded said true, so the failed change to false goes back to that.
  EXPECT_TRUE(data().appUser->pellowvarne_user.hide_daily_question_answers_from_friends)
      << "the choice the server keeps is shown again";
}

}  // namespace

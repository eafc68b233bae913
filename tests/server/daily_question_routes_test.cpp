// The daily-question routes: what a save refuses, the save counter, the
// reload, and today's comparison built from the answers held, with the
// privacy flags and friends the state is given.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <map>
#include <string>

#include "engine/base/date_time.h"
#include "protocol/common.h"
#include "protocol/daily_questions.h"
#include "protocol/daily_settings.h"
#include "server/daily_question_routes.h"
#include "server/daily_settings_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::daily_questions;
namespace settings = protocol::daily_settings;

// 2026-03-10 12:00 UTC: the latest local date anywhere is the 11th.
const int64_t kNowMs = eng::DateTime(2026, 3, 10, 12, 0, 0, eng::DateTime::Kind::Utc).ToUnixMs();

// Three signed-in players answer against a server whose clock stands still at kNowMs, so every run
// has the same today. Save and Day send answers through the route as text, and the test then reads
// them back through the all-answers or the comparison route. Country and friends are given to the
// state directly, while the privacy flags are saved through the settings route that shares the
// same gate.
class DailyQuestionRoutesTest : public ::testing::Test {
 protected:
  DailyQuestionRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterDailySettingsRoutes(fixture_.server(), gate);
    RegisterDailyQuestionRoutes(fixture_.server(), gate, {.nowMs = [] { return kNowMs; }});
    for (const char* user : {"u1", "u2", "u3"}) tokens_[user] = fixture_.AddSignedInGuest(std::string("refresh-") + user, user);
  }
  State& state() { return fixture_->state(); }
  // The player is chosen by token alone, so the name must be one the constructor signed in. The
  // map would give any other name an empty token.
  RouteAnswer Post(const std::string& user, const char* path, httplib::Params form = {}) {
    form.emplace(protocol::kFieldGuestToken, tokens_[user]);
    return fixture_.PostForm(std::string("/app1") + path, form);
  }
  // Indices and date stay text so that values such as "x" or "2026-3-10" can reach the route
  // unchanged.
  RouteAnswer Save(const std::string& user, const std::string& q, const std::string& a, const std::string& date) {
    return Post(user, wire::kAnswerPath,
                {{wire::kFieldQuestionIndex, q}, {wire::kFieldAnswerIndex, a}, {wire::kFieldAnswerDate, date}});
  }
  // Saves questions 0 and 2 only, leaving 1, 3 and 4 unanswered, which the comparison test relies
  // on.
  void Day(const std::string& user, int day, int mood, int energy) {
    // Days below 10 get a leading zero, because the route refuses dates that are not padded.
    const std::string date = std::string("2026-03-") + (day < 10 ? "0" : "") + std::to_string(day);
    ASSERT_EQ(Save(user, "0", std::to_string(mood), date).status, 200);
    ASSERT_EQ(Save(user, "2", std::to_string(energy), date).status, 200);
  }

  LocalServerFixture fixture_;
  std::map<std::string, std::string> tokens_;
};

TEST_F(DailyQuestionRoutesTest, RefusesQuestionsAnswersAndDatesOutOfReachAndKeepsNothing) {
  // Questions run from 0 to 4. Question 0 takes answers 0 to 4 and question 3 takes 0 to 11, so
  // several rows sit one step outside a limit. The dates fail by form, by a day the calendar
  // lacks, and by lying past the 11th.
  struct Case {
    const char* q;
    const char* a;
    const char* date;
    const char* code;
  } refused[] = {
      {"5", "0", "2026-03-10", wire::kCodeInvalidQuestion}, {"-1", "0", "2026-03-10", wire::kCodeInvalidQuestion},
      {"x", "0", "2026-03-10", wire::kCodeInvalidQuestion}, {"0", "5", "2026-03-10", wire::kCodeInvalidAnswer},
      {"3", "12", "2026-03-10", wire::kCodeInvalidAnswer},  {"4", "-1", "2026-03-10", wire::kCodeInvalidAnswer},
      {"0", "1", "2026-3-10", wire::kCodeInvalidDate},      {"0", "1", "2026-02-30", wire::kCodeInvalidDate},
      {"0", "1", "2026-03-12", wire::kCodeFutureDate},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.q) + "/" + c.a + "/" + c.date);
    RouteAnswer r = Save("u1", c.q, c.a, c.date);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.code, c.code);
  }
  RouteAnswer all = Post("u1", wire::kAllAnswersPath);
  // A refused save must not raise the counter either, since it tells how often the answers have
  // changed.
  EXPECT_EQ(all.body[wire::kSaveCounterKey], 0);
  EXPECT_TRUE(all.body["daily_question_answers"].empty());
  // The accepted counterpart of the rows above: the highest answer of question 3 on the latest
  // date allowed.
  EXPECT_EQ(Save("u1", "3", "11", "2026-03-11").status, 200) << "a zone ahead of UTC may already be on the 11th";
}

TEST_F(DailyQuestionRoutesTest, EverySaveRaisesTheCounterAndADateKeepsOneAnswerPerQuestion) {
  EXPECT_EQ(Save("u1", "0", "1", "2026-03-09").body[wire::kSaveCounterKey], 1);
  // The same date and question as before: the answer is replaced, yet the counter still goes up,
  // so it counts saves and not answers held.
  EXPECT_EQ(Save("u1", "0", "4", "2026-03-09").body[wire::kSaveCounterKey], 2);
  EXPECT_EQ(Save("u1", "1", "2", "2026-03-09").body[wire::kSaveCounterKey], 3);
  EXPECT_EQ(Save("u2", "0", "0", "2026-03-09").body[wire::kSaveCounterKey], 1) << "each player counts alone";

  RouteAnswer all = Post("u1", wire::kAllAnswersPath);
  EXPECT_EQ(all.body[wire::kSaveCounterKey], 3);
  // Three saves leave two entries, with the later answer 4 in place of 1.
  EXPECT_EQ(all.body["daily_question_answers"],
            json::parse(R"([{"local_date":"2026-03-09","question_index":0,"answer_index":4},
                            {"local_date":"2026-03-09","question_index":1,"answer_index":2}])"));
}

TEST_F(DailyQuestionRoutesTest, ComparisonCountsAllPlayersTheCountryAndFriendsAsTheirFlagsAllow) {
  ASSERT_TRUE(SetDailyQuestionCountry(state(), "u1", 276));
  ASSERT_TRUE(SetDailyQuestionCountry(state(), "u2", 276));
  ASSERT_TRUE(SetDailyQuestionCountry(state(), "u3", 840));
  Day("u1", 10, 4, 4);
  Day("u2", 10, 0, 2);
  Day("u3", 10, 0, 0);
  Day("u3", 1, 4, 4);  // an old day counts for nothing today
  ASSERT_TRUE(SetDailyQuestionFriends(
      state(), "u1",
      {{"u2", "Bea", "https://pictures.test/bea.png", "profile/bea"}, {"u3", "Cid", "", ""}}));
  // The flags are set after u3 has answered, so they must be applied when the comparison is built,
  // not when an answer is saved.
  RouteAnswer hide = Post("u3", settings::kSettingsPath,
                          {{settings::kFieldKeepAnswersOutOfGlobalData, "true"},
                           {settings::kFieldHideAnswersFromFriends, "true"}});
  ASSERT_EQ(hide.status, 200);

  RouteAnswer r = Post("u1", wire::kGlobalAnswersPath, {{wire::kFieldRegion, "DE"}});
  ASSERT_EQ(r.status, 200);
  auto share = [&](const char* list, int q, int a) {
    for (const json& o : r.body[list])
      if (o["question_index"] == q && o["answer_index"] == a) return o["percentage"].get<double>();
    // ASSERT cannot be used in a lambda that returns a value, so the failure is added by hand and
    // -1, no possible share, is returned.
    ADD_FAILURE() << "missing pair " << q << "/" << a;
    return -1.0;
  };
  // Counted are u1 with 4 and u2 with 0, one each, so 50 percent. With u3's 0 included the shares
  // would be a third and two thirds.
  EXPECT_DOUBLE_EQ(share("daily_question_answers_global", 0, 4), 50) << "u3 keeps out of the figures";
  EXPECT_DOUBLE_EQ(share("daily_question_answers_global", 0, 0), 50);
  EXPECT_DOUBLE_EQ(share("daily_question_answers_global", 3, 0), 0) << "every pair is there, unanswered ones at 0";
  // Four questions with 5 answers and one with 12 make 32 entries, however few were answered.
  EXPECT_EQ(r.body["daily_question_answers_global"].size(), 5u * 4 + 12);
  // Of the two players of that country, u2 gave 2 and u1 gave 4, so the share is one half.
  EXPECT_DOUBLE_EQ(share("daily_question_answers_for_country", 2, 2), 50);
  EXPECT_EQ(r.body["daily_question_answers_for_country_id"], "276");
  const json& friends = r.body["daily_question_answers_of_friends"];
  // ASSERT stops the test here if the list is empty, because the checks below read its first
  // entry.
  ASSERT_EQ(friends.size(), 1u) << "u3 hides from friends";
  EXPECT_EQ(friends[0]["profile_name"], "Bea");
  EXPECT_EQ(friends[0]["photo_url"], "https://pictures.test/bea.png");
  EXPECT_EQ(friends[0]["question_0_answer"], 0);
  // Bea did not answer question 1 today, shown as -1 because 0 is a real answer, as in the check
  // before.
  EXPECT_EQ(friends[0]["question_1_answer"], -1);
}

}  // namespace
}  // namespace sheep::server

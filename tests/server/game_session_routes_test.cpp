/*
 * Plays games against an in-process server through its real routes and checks what a submitted
 * score does to the records, cash, league points and daily objectives. The fixture signs in one
 * guest, makes the first call so that an app account exists, then derives a sealing key from the
 * credentials it is given. A game is two sealed requests: one opens a session and returns a random
 * key, the other submits the score and times under that key. The server's clock and the time
 * inside each sealed form both come from now_, so tests let time pass by moving it between the two
 * requests.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/crypto.h"
#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/daily_objectives.h"
#include "protocol/game_sessions.h"
#include "protocol/website.h"
#include "server/app_routes.h"
#include "server/game_client_routes.h"
#include "server/game_score_caps.h"
#include "server/game_session_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace app = protocol::application;
namespace games = protocol::game_sessions;

constexpr const char* kAppId = "com.sheep.test";
// 2027-03-23 10:00 UTC.
constexpr int64_t kMorningMs = 1'805'796'000'000;
constexpr int64_t kHourMs = 3'600'000;

using Answer = RouteAnswer;

// A signed-in guest with game-client credentials, on a server whose clock the
// test moves.
class GameSessionRoutesTest : public ::testing::Test {
 protected:
  // The clock lambda reads now_ at each call, so the route groups given it all follow when a test
  // moves the time. A failed ASSERT in here makes GoogleTest skip the test body, so no test runs
  // with a missing token or key.
  void SetUp() override {
    auto clock = [this] { return now_.load(); };
    std::shared_ptr<RoadGate> gate = RegisterRoadRoutes(fixture_.server());
    RegisterAppRoutes(fixture_.server(), gate, {.nowMs = clock});
    RegisterGameClientRoutes(fixture_.server(), gate, {.nowMs = clock});
    RegisterGameSessionRoutes(fixture_.server(), gate, {.nowMs = clock});
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    ASSERT_FALSE(token_.empty());
    ASSERT_EQ(Post(app::kFirstCallPath, {}).status, 200);  // the app account that awards go to
    Answer credentials = Post(app::kGameClientBasicPath, {});
    ASSERT_EQ(credentials.status, 200);
    clientId_ = credentials.body.value("client_id", "");
    // The key text depends on the secret, the app id, the user and the month named in the reply,
    // so it can only be made once the credentials have arrived.
    key_ = app::GameClientKeyText(credentials.body.value("client_secret_key", ""), kAppId, "u1",
                                  credentials.body.value("month", 0));
  }

  Answer Post(const char* path, httplib::Params form) {
    return fixture_.PostAppAsGuest(path, std::move(form), token_, kAppId);
  }

  // The game-client form of `fields`, sealed under `key` (the client's own by default).
  httplib::Params Wrapped(const json& fields, std::string key = {}) {
    // The time is stamped when the form is built, not when it is posted. Callers therefore move
    // now_ first and wrap afterwards, or the form would carry the old time.
    json inner = fields;
    inner[app::kFieldGameClientTime] = std::to_string(now_.load());
    // Counting up before use gives each form its own nonce, from 1 on, so two forms with the same
    // fields are still different requests.
    inner[app::kFieldGameClientNonce] = std::to_string(++nonce_);
    inner[app::kFieldGameClientInnerId] = clientId_;
    std::string iv = eng::crypto::RandomBytes(16);
    // The random IV goes in front of the ciphertext because the receiver needs it to decrypt the
    // first block. An empty `key` selects the client's own key; a test passes another one to make
    // a seal that doesn't match.
    std::string sealed = iv + eng::crypto::AesCbcEncrypt(key.empty() ? key_ : key, iv, inner.dump());
    return {{app::kFieldGameClientOuterId, clientId_}, {app::kFieldGameClientPayload, eng::crypto::Base64Encode(sealed)}};
  }

  // Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failure
  // it returns an empty key, and the caller's submission goes on with that.
  std::string OpenSession(int type) {
    Answer a = Post(games::kGameTypeSessionPath, Wrapped({{games::kFieldGameType, std::to_string(type)}}));
    EXPECT_EQ(a.status, 200) << a.body.dump();
    return a.body.value(games::kFieldGameTempRandomKey, "");
  }

  // Numbers travel as text. The times are written with the protocol's own format, so a test passes
  // plain seconds and needn't know how they are spelled.
  httplib::Params Game(int type, int64_t score, double play, double total, const std::string& sessionKey) {
    char playText[32], totalText[32];
    std::snprintf(playText, sizeof playText, games::kTimeTextFormat, play);
    std::snprintf(totalText, sizeof totalText, games::kTimeTextFormat, total);
    return Wrapped({{games::kFieldGameType, std::to_string(type)},
                    {games::kFieldNewScore, std::to_string(score)},
                    {games::kFieldGamePlayTime, playText},
                    {games::kFieldGameTotalTime, totalText},
                    {games::kFieldGameTempRandomKey, sessionKey}});
  }

  // A session opened, `total` seconds and a little more of play, then the submission.
  Answer PlayGame(int type, int64_t score, double play = 60, double total = 62) {
    // The order is what makes the session old enough: open, move the clock, then seal and submit.
    // With the default total of 62 the clock moves 62,000 + 3,000 = 65,000 ms, so the session is
    // three seconds longer than the game it has to cover. The clock stays moved for whatever the
    // test does next.
    std::string key = OpenSession(type);
    now_ += static_cast<int64_t>(total * 1000) + 3000;
    return Post(games::kSubmitNewGameScorePath, Game(type, score, play, total, key));
  }

  // Fetches the scores afresh, so it shows the stored state and not a submission's reply. When no
  // entry has this type it returns a null json, on which value() throws, so a missing entry fails
  // the test whatever default the caller gave.
  json Entry(int type) {
    Answer a = Post(games::kUserGameTypeScoresInfoPath, {});
    for (const json& entry : a.body.value("user_game_scores_info", json::array()))
      if (entry.value("game_type", -1) == type) return entry;
    return {};
  }

  LocalServerFixture fixture_;
  // Atomic because the test thread writes it while the server's handlers read it through the clock
  // lambda.
  std::atomic<int64_t> now_{kMorningMs};
  std::string token_, clientId_, key_;
  int64_t nonce_ = 0;
};

// Three games of one type, scored 500, 300 and 200 over two days, separate the all-time best from
// the day's best and show that the first-game award depends on the day.
TEST_F(GameSessionRoutesTest, CountedGamesUpdateTheRecordsOnTheServersScoreDay) {
  Answer first = PlayGame(1, 500);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_TRUE(first.body.value("new_best_score", false));
  EXPECT_TRUE(first.body.value("new_today_best_score", false));
  EXPECT_TRUE(first.body.value("today_first_game_of_type", false));
  EXPECT_EQ(first.body.value("today_first_game_cash_amount", ""), kTodayFirstGameCashAmount);
  EXPECT_EQ(first.body.value("game_scores_state_save_counter", 0), 1);
  EXPECT_GT(first.body.value("added_league_points", 0), 0);
  std::string cash;
  for (const json& currency : first.body.value("updated_currency_info", json::array()))
    if (currency.value("name", "") == "cash") cash = currency.value("count", "");
  EXPECT_EQ(cash, "600") << first.body.dump();  // the start cash and the award

  // Late the same day: lower, so nothing new and no second award; the date
  // stays midnight UTC, which the clients read as this day.
  now_ = kMorningMs + 13 * kHourMs;
  // The clock stands at 23:00 UTC and PlayGame adds 65 seconds, so this submission arrives at
  // 23:01:05 and still belongs to 23 March.
  Answer second = PlayGame(1, 300);
  ASSERT_EQ(second.status, 200);
  EXPECT_FALSE(second.body.value("new_best_score", true));
  EXPECT_FALSE(second.body.value("new_today_best_score", true));
  EXPECT_FALSE(second.body.value("today_first_game_of_type", true));
  // The default "x" differs from the expected empty text, so the field has to be present and
  // empty. The boolean checks around it work the same way: their default is the opposite of the
  // expected value, and a missing field fails.
  EXPECT_EQ(second.body.value("today_first_game_cash_amount", "x"), "");
  json entry = Entry(1);
  EXPECT_EQ(entry.value("times_played", 0), 2);
  // The total adds both games, 500 + 300, while the best score keeps the higher one.
  EXPECT_EQ(entry.value("total_score", ""), "800");
  EXPECT_EQ(entry.value("best_score", 0), 500);
  EXPECT_EQ(entry.value("date_as_today_for_scores", ""), "2027-03-23T00:00:00.0000000Z");

  // The next day a lower score is the day's best.
  now_ = kMorningMs + 24 * kHourMs;
  Answer nextDay = PlayGame(1, 200);
  EXPECT_TRUE(nextDay.body.value("new_today_best_score", false));
  EXPECT_TRUE(nextDay.body.value("today_first_game_of_type", false));
  entry = Entry(1);
  // The day's best started over at 200 although 300 and 500 were scored the day before; the
  // all-time best is untouched.
  EXPECT_EQ(entry.value("today_best_score", 0), 200);
  EXPECT_EQ(entry.value("best_score", 0), 500);
  EXPECT_EQ(entry.value("date_as_today_for_scores", ""), "2027-03-24T00:00:00.0000000Z");
}

TEST_F(GameSessionRoutesTest, TheFetchHasEverySixTypesWithDefaultsForUnplayedOnes) {
  ASSERT_EQ(PlayGame(3, 400).status, 200);
  Answer a = Post(games::kUserGameTypeScoresInfoPath, {});
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.body.value("game_scores_state_save_counter", 0), 1);
  const json entries = a.body.value("user_game_scores_info", json::array());
  // Has to be an ASSERT: the loop indexes a const json array, where an index past the end is
  // undefined behaviour.
  ASSERT_EQ(entries.size(), 6u);
  for (int type = 0; type < 6; ++type) {
    SCOPED_TRACE(type);
    // Position and type agree, so a client may index the list by type.
    EXPECT_EQ(entries[type].value("game_type", -1), type);
    EXPECT_EQ(entries[type].value("user_id", ""), "u1");
    EXPECT_EQ(entries[type].value("times_played", -1), type == 3 ? 1 : 0);
    EXPECT_EQ(entries[type].value("total_score", ""), type == 3 ? "400" : "0");
  }
  // The app-user record names the same counter and the month's wipe.
  json appUser = json::object();
  // Calls the function on the stored records directly, without a route, and passes the test's
  // time, from which the month is taken: 23 March gives a wipe on 1 March.
  fixture_->state().Read([&](const Records& doc) { AddGameScoreFieldsToAppUser(doc, "u1", now_.load(), appUser); });
  EXPECT_EQ(appUser["pellowvarne_user"].value("game_scores_state_save_counter", 0), 1);
  EXPECT_EQ(appUser["pellowvarne_user"].value("last_time_monthly_leagues_wiped", ""), "2027-03-01T00:00:00.0000000Z");
}

// Covers two outcomes that both leave the records alone. A game that is too short or scores too
// little is answered with 200 and a flag, while one that contradicts its session, or scores beyond
// its play time, is refused with a code.
TEST_F(GameSessionRoutesTest, GamesThatDoNotCountOrDoNotFitTheSessionChangeNothing) {
  struct Case {
    const char* name;
    int64_t score;
    double play, total;
    // Set apart from `total` so that a claim can disagree with the clock. For example, a total of
    // 120 s against a session 62 s old is a mismatch, and so is 60 s against 54.9 s, which is 5.1
    // s too much.
    int64_t sessionAgeMs;  // from the session's opening to the submission
    int status;
    const char* code;        // refusals
    const char* flag;        // answers
  } cases[] = {
      {"too short", 500, 20, 20, 23'000, 200, "", "game_too_short"},
      {"score too low", 49, 40, 40, 43'000, 200, "", "score_too_low"},
      {"longer than the session", 500, 60, 120, 62'000, 409, games::kCodeGamePlayTimeMismatch, ""},
      {"more play than total time", 500, 70, 60, 62'000, 409, games::kCodeGamePlayTimeMismatch, ""},
      {"opened and submitted at once", 31'000, 30, 30, 100, 409, games::kCodeGamePlayTimeMismatch, ""},
      {"played more than a few seconds longer than the session", 500, 60, 60, 54'900, 409,
       games::kCodeGamePlayTimeMismatch, ""},
      {"too high for the play time", 10'000'000, 60, 60, 62'000, 409, games::kCodeGameScoreTooHigh, ""},
      {"expired session", 500, 60, 60, 13 * kHourMs, 403, games::kCodeGameSessionInvalid, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens its own session, so the clock running on from the cases before doesn't
    // matter; only the age added below does.
    std::string key = OpenSession(0);
    now_ += c.sessionAgeMs;
    Answer a = Post(games::kSubmitNewGameScorePath, Game(0, c.score, c.play, c.total, key));
    EXPECT_EQ(a.status, c.status) << a.body.dump();
    // Cases answered with 200 have an empty code here, so this also checks that they carry no
    // refusal code.
    EXPECT_EQ(a.code, c.code);
    if (*c.flag) {
      EXPECT_TRUE(a.body.value(c.flag, false));
    }
  }
  // Checked once after the whole table: had a single case counted, the number of games or the save
  // counter would have left 0.
  EXPECT_EQ(Entry(0).value("times_played", -1), 0);
  EXPECT_EQ(Post(games::kUserGameTypeScoresInfoPath, {}).body.value("game_scores_state_save_counter", -1), 0);
}

// The session lasts the game, less a few seconds for a session call that
// reached the server late.
TEST_F(GameSessionRoutesTest, AGameOfAFewSecondsMoreThanItsSessionStillCounts) {
  std::string key = OpenSession(1);
  // The claimed 60 s exceed this session by 4.5 s and pass, while the table above refuses an
  // excess of 5.1 s. The two tests together hold the allowance between those values.
  now_ += 55'500;
  Answer a = Post(games::kSubmitNewGameScorePath, Game(1, 500, 60, 60, key));
  ASSERT_EQ(a.status, 200) << a.body.dump();
  EXPECT_EQ(Entry(1).value("times_played", 0), 1);
}

// Each type's cap follows its scoring rules over the play time; a refused
// score leaves the session to a submission that fits it.
TEST_F(GameSessionRoutesTest, AScoreAboveWhatItsTypeCanEarnIsRefusedAndKeepsItsSession) {
  for (int type = 0; type < games::kGameTypeCount; ++type) {
    SCOPED_TRACE(type);
    // Asking the server's own function for the cap lets the test probe the exact edge: `most` has
    // to pass and `most + 1` has to fail, for the same 60 s of play.
    const int64_t most = MostGameScore(type, 60);
    std::string key = OpenSession(type);
    now_ += 61'000;
    // Taken after the session is opened, so the comparison covers the refusal alone. It includes
    // the session's own record, which must still be usable for the second submission.
    const json before = fixture_->state().Snapshot();
    Answer tooHigh = Post(games::kSubmitNewGameScorePath, Game(type, most + 1, 60, 60, key));
    EXPECT_EQ(tooHigh.code, games::kCodeGameScoreTooHigh);
    EXPECT_EQ(fixture_->state().Snapshot(), before) << "a refusal changes nothing";
    Answer fits = Post(games::kSubmitNewGameScorePath, Game(type, most, 60, 60, key));
    EXPECT_EQ(fits.status, 200) << fits.body.dump();
  }
  // What the rules give in a minute: a Count game's sheep come slowly at
  // first, a SheepRush tap scores one point, and a Jump release at most 25.
  struct Bound {
    int type;
    int64_t below;
  } bounds[] = {{0, 8'000}, {1, 31'000}, {2, 2'500}, {3, 6'000}, {4, 5'500}, {5, 2'000}};
  // The first check keeps a minute's cap under a fixed ceiling, so a loosened rule shows up here.
  // The second makes sure that the cap grows with the play time.
  for (const Bound& b : bounds) {
    EXPECT_LT(MostGameScore(b.type, 60), b.below) << b.type;
    EXPECT_LT(MostGameScore(b.type, 60), MostGameScore(b.type, 120)) << b.type;
  }
}

TEST_F(GameSessionRoutesTest, ASessionKeyIsTakenOnceByItsOwnTypeAndARepeatedRequestIsAppliedOnce) {
  std::string key = OpenSession(2);
  now_ += 65'000;
  // Neither the wrong type nor the unknown key may use up the session, because the submission with
  // the right type and the same key has to succeed further down.
  Answer otherType = Post(games::kSubmitNewGameScorePath, Game(1, 500, 60, 60, key));
  EXPECT_EQ(otherType.code, games::kCodeGameSessionInvalid);
  Answer unknown = Post(games::kSubmitNewGameScorePath, Game(2, 500, 60, 60, "gs_unknown"));
  EXPECT_EQ(unknown.code, games::kCodeGameSessionInvalid);

  // Built once and posted twice, so both requests have the same request id, nonce and sealed
  // payload, as when a client sends again after losing the reply. The second gets the first one's
  // body back and no second game is counted.
  httplib::Params submission = Game(2, 500, 60, 60, key);
  submission.emplace(protocol::kFieldRequestId, "req-1");
  Answer applied = Post(games::kSubmitNewGameScorePath, submission);
  ASSERT_EQ(applied.status, 200) << applied.body.dump();
  Answer again = Post(games::kSubmitNewGameScorePath, submission);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, applied.body);
  EXPECT_EQ(Entry(2).value("times_played", 0), 1);

  // A newly sealed form without that request id is a new request, so here the spent session key
  // itself is what gets refused.
  Answer reused = Post(games::kSubmitNewGameScorePath, Game(2, 500, 60, 60, key));
  EXPECT_EQ(reused.status, 409);
  EXPECT_EQ(reused.code, games::kCodeGameSessionUsed);
  EXPECT_EQ(Entry(2).value("times_played", 0), 1);
}

TEST_F(GameSessionRoutesTest, ABadSealIsRefusedWithoutTakingTheSession) {
  std::string key = OpenSession(4);
  now_ += 65'000;
  // Every field is valid and the session is old enough; only the sealing key is wrong. The refusal
  // can therefore only come from the seal.
  httplib::Params forged = Wrapped({{games::kFieldGameType, "4"},
                    {games::kFieldNewScore, "500"},
                    {games::kFieldGamePlayTime, "60.000"},
                    {games::kFieldGameTotalTime, "60.000"},
                    {games::kFieldGameTempRandomKey, key}},
                   std::string(32, 'k'));
  Answer refused = Post(games::kSubmitNewGameScorePath, forged);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.code, app::kCodeGameClientPayloadInvalid);
  // The same session key still works under the right seal.
  EXPECT_EQ(Post(games::kSubmitNewGameScorePath, Game(4, 500, 60, 60, key)).status, 200);
}

TEST_F(GameSessionRoutesTest, LeaguePointsStopAtTheDailyLimitAndStartAgainTheNextDay) {
  int earned = 0;
  // Eight games move the clock by 8 × 65 s, under nine minutes, so they all fall on one day. The
  // running sum must match the server's figure after each game, including those where the limit
  // cuts the points short.
  for (int game = 0; game < 8; ++game) {
    Answer a = PlayGame(0, 2'000);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    earned += a.body.value("added_league_points", 0);
    EXPECT_EQ(a.body.value("earned_league_points_today", -1), earned);
  }
  EXPECT_EQ(earned, games::kDailyLeaguePointLimit);
  now_ = kMorningMs + 24 * kHourMs;
  Answer nextDay = PlayGame(0, 2'000);
  EXPECT_GT(nextDay.body.value("added_league_points", 0), 0);
  // Only the daily count starts over. The total still holds yesterday's points plus the new ones.
  EXPECT_EQ(nextDay.body.value("total_league_points", 0), earned + nextDay.body.value("added_league_points", 0));
}

// The objectives move in the submission's own reply: a counted Jump game is
// one more game, and a game too short to count moves nothing.
TEST_F(GameSessionRoutesTest, ACountedGameMovesThePlayGamesObjectiveInItsOwnReply) {
  Answer counted = PlayGame(1, 500);
  ASSERT_EQ(counted.status, 200) << counted.body.dump();
  json objectives;
  fixture_->state().Read([&](const Records& doc) {
    if (const json* r = doc.Find("daily_objectives", "users", "u1")) objectives = (*r)["objectives"];
  });
  // Ids are looked up by objective type because the test doesn't know which ids the server handed
  // out. 0 means not found, and the ASSERT below stops there.
  int64_t playGamesId = 0;
  for (const json& o : objectives)
    if (o["objective_type"] == protocol::daily_objectives::kTypePlayGames) playGamesId = o["objective_id"];
  ASSERT_NE(playGamesId, 0);
  // The reply may list other objectives that moved too, so the loop looks for the one with this id
  // and a score of 1.
  bool moved = false;
  for (const json& u : counted.body[protocol::daily_objectives::kUpdatedObjectivesKey])
    moved = moved || (u["objective_id"] == playGamesId && u["current_score"] == 1);
  EXPECT_TRUE(moved) << counted.body.dump();
  EXPECT_GT(counted.body.value(protocol::daily_objectives::kStateSaveCounterKey, 0), 0);

  // One second of play in a total of two: the clock moves 5 s, so the session fits and only the
  // length keeps the game from counting. The unchanged save counter shows that no objective was
  // written.
  Answer tooShort = PlayGame(1, 500, 1, 2);
  ASSERT_EQ(tooShort.status, 200);
  EXPECT_TRUE(tooShort.body[protocol::daily_objectives::kUpdatedObjectivesKey].empty());
  EXPECT_EQ(tooShort.body[protocol::daily_objectives::kStateSaveCounterKey],
            counted.body[protocol::daily_objectives::kStateSaveCounterKey]);
}

}  // namespace
}  // namespace sheep::server

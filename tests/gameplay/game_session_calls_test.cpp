/*
 * Drives the game-play manager's session, score-submission and score-fetch calls and checks what
 * is sent, what changes in the player's saved copy and which warnings show. Most tests script the
 * answers through a fake transport: they set a rule for a path, make the call, run the engine
 * clock forward, then read the manager's last result, the player data and the list of sent
 * requests. They share one scene with a hub, account, game client and dialogs, and start with
 * signed-in records and known credentials. The last test runs the same calls against a real local
 * server, so the key and score rules are checked from both ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/add_manager.h"
#include "core/game_client_basic_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/crypto.h"
#include "engine/core/log.h"
#include "engine/runtime/clock.h"
#include "engine/scene/world.h"
#include "gameplay/game_loopback_scene.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/leagues_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/application.h"
#include "protocol/game_sessions.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/scripted_transport.h"
#include "ui/tolvern_warning_manager.h"

using namespace sheep;
using testing_support::EngineTest;
namespace wire = protocol::game_sessions;
namespace app_wire = protocol::application;
using Result = GamePlayManagerScript::GameScoreSubmitResult;

namespace {

constexpr const char* App1 = "https://app1.test";
// Goes into the credentials in SetUp and into the key that OpenedForm rebuilds, so both must use
// this one constant or the payload will not decrypt.
constexpr const char* kSecret = "secret-of-the-game-client-0123456789";

// The star takes the place of the host, so a rule matches whichever base address the call picks;
// Sent compares by path ending for the same reason.
std::string Url(const char* path) { return std::string("*") + path; }
// The code is pasted into the JSON as it is, so it must hold no quotes or backslashes.
std::string ErrorBody(const char* code) { return std::string(R"({"errors":{"code":")") + code + R"(","message":"no"}})"; }

class GameSessionCallsTest : public EngineTest {
 protected:
  // The order matters: the scene is registered, the transport is put in place before the load so
  // that requests from the first frame already meet it, and the player records are filled after
  // one step, once the scene's objects exist.
  void SetUp() override {
    eng::World::RegisterScene("GameSessionCallsTest", [](eng::SceneBuilder& b) {
      testing_support::BuildManualAccountScene(b, {"https://web1.test"}, {App1});
      // The account scene builder creates the hub and the canvas, so it has to run before the
      // managers and marks below are attached to them.
      MainScript& hub = *b.world().FindRoot("Hub")->Get<MainScript>();
      AddManager(b.Object("GameClient"), hub, &MainScript::gameClientBasicScript);
      auto& game = AddManager(b.Object("Game"), hub, &MainScript::gamePlayManagerScript);
      eng::Node& canvas = *b.world().FindRoot("Canvas");
      game.gameViewOfflineWarningBox = &b.Ui("OfflineBox", &canvas, false);
      // The text is a child of the box but has its own active flag. Both start hidden, so a test
      // can tell the ten-second text from the box that stays.
      game.gameViewOfflineWarningText = &b.Ui("OfflineText", game.gameViewOfflineWarningBox.get(), false);
      // The marks start visible; the cash-mark test relies on this to see that a type without an
      // entry is left unchanged.
      game.countGameTypeMainMenuButtonMoneyIcon = &b.Ui("CountMark", &canvas);
      game.jumpGameTypeMainMenuButtonMoneyIcon = &b.Ui("JumpMark", &canvas);
      game.sheepRushGameTypeMainMenuButtonMoneyIcon = &b.Ui("RushMark", &canvas);
      game.timeItRightGameTypeMainMenuButtonMoneyIcon = &b.Ui("ClockMark", &canvas);
      game.howManyGameTypeMainMenuButtonMoneyIcon = &b.Ui("HowManyMark", &canvas);
    });
    // Delayed answers are timed by the engine's own clock, so RunFor moves them forward together
    // with the code under test.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    engine->world().LoadSceneNow("GameSessionCallsTest");
    engine->Step();
    account().appserverurl = App1;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user = testing_support::UserRecord("w-u1", "u1");
    // An app user has to be present because SaveJumpEntry and several tests write the server's
    // score counter through it without a check.
    data().appUser = AppUserObject{};
    // The 10 is the request nonce that Nonce() reads back, and the 5 is the last input of the key
    // text; OpenedForm repeats that 5 and the user id, so change them together.
    UserGameClientBasic credentials{"u1", "gc_1", kSecret, 10, 5};
    // The same credentials go into the saved list and into the slot in use, as for a player whose
    // client was set up earlier. A test that wants none has to clear both.
    data().savedUserGameClientBasicList = {credentials};
    client().userGameClientBasicInUse = credentials;
  }

  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  GameClientBasicScript& client() { return *engine->world().FindRoot("GameClient")->Get<GameClientBasicScript>(); }
  GamePlayManagerScript& game() { return *engine->world().FindRoot("Game")->Get<GamePlayManagerScript>(); }
  TolvernWarningManager& dialogs() { return *engine->world().FindRoot("Dialogs")->Get<TolvernWarningManager>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  // Counts from the start of the test, retries included, and is not reset between rounds; loops
  // therefore compare with a count taken before the call.
  size_t Sent(const char* path) const {
    size_t n = 0;
    for (auto& r : net->sent()) n += r.url.ends_with(path) ? 1 : 0;
    return n;
  }
  // Entries whose object is gone can remain in the list as null, so the list's size alone would
  // count closed dialogs too.
  size_t OpenDialogs() {
    size_t n = 0;
    for (auto& d : dialogs().allCreatedCurrentWarnings) n += d.get() ? 1 : 0;
    return n;
  }
  // Reads through the optional, so credentials must be in use when it is called.
  int64_t Nonce() { return client().userGameClientBasicInUse->request_nonce; }
  // The server date text of today, or of `days` from today.
  std::string ScoreDate(int days = 0) {
    // The time of day is dropped before the days are added, and the UTC kind is set before
    // formatting so the text carries that kind and not a local one.
    return hub().GetServerCorrectedNow().Date().AddDays(days).WithKind(eng::DateTime::Kind::Utc).ToIso8601();
  }
  // A saved record with one Jump entry whose counters match the server's.
  UserGameTypeScoreInfo& SaveJumpEntry(int64_t best, int64_t todayBest, std::string todayDate, int counter = 7) {
    // Replaces the whole record, so what an earlier round left is gone. The fixed values are the
    // base for later sums: 4 plays, a total of 1000 and 120 league points. The returned reference
    // points into the vector and dies when an entry is added or the record is replaced.
    UserGameTypeScoreInfo jump;
    jump.user_id = "u1";
    jump.game_type = static_cast<int>(GamePlayType::Jump);
    jump.total_score = "1000";
    jump.best_score = best;
    jump.today_best_score = todayBest;
    jump.times_played = 4;
    jump.league_point = 120;
    jump.date_as_today_for_scores = std::move(todayDate);
    data().user_game_type_scores_info_result = UserGameTypeScoresInfoResult{{jump}, counter};
    // The server-side counter gets the same number as the saved copy, so by itself this state
    // gives no reason to fetch. Tests that want a difference change one side afterwards.
    data().appUser->pellowvarne_user.game_scores_state_save_counter = counter;
    return data().user_game_type_scores_info_result->user_game_scores_info[0];
  }
  // Looks the entry up afresh on each use, which stays valid after the record is replaced; a
  // record with at least one entry must exist.
  UserGameTypeScoreInfo& Jump() { return data().user_game_type_scores_info_result->user_game_scores_info[0]; }
  // The fields inside the last wrapped form sent to the path.
  eng::json::Json OpenedForm(const char* path) {
    const auto sent = net->sent();
    // Walks backwards so that after a retry or a second call the newest form is the one opened.
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (!it->url.ends_with(path)) continue;
      // The decoded payload starts with the 16-byte initialization vector and the AES-CBC
      // ciphertext follows, hence the two substr calls below.
      const std::string bytes = eng::crypto::Base64Decode(testing_support::FieldOf(it->form, app_wire::kFieldGameClientPayload));
      const std::string key = GameClientBasicScript::BuildKeyText(kSecret, hub().appid, "u1", 5);
      return eng::json::Json::parse(eng::crypto::AesCbcDecrypt(key, bytes.substr(0, 16), bytes.substr(16)));
    }
    // No form was sent to the path, so the caller gets an empty value in which no field will be
    // found.
    return {};
  }

  // Shared with the engine, and kept here so tests can add rules and read the sent requests while
  // the engine uses it.
  std::shared_ptr<eng::ScriptedTransport> net;
};

TEST_F(GameSessionCallsTest, TheSessionCallKeepsTheKeyAndTheFirstNonceRefusalRetriesOnceThenRenewsCredentials) {
  // This answer serves one call; later session calls fall through to the nonce refusal scripted
  // next.
  net->On("POST", Url(wire::kGameTypeSessionPath)).Reply(200, R"({"game_temp_random_key":"key-1"})").Times(1);
  net->On("POST", Url(wire::kGameTypeSessionPath)).Reply(400, ErrorBody(app_wire::kCodeGameClientNonceUsed));
  // The renewal never gets an answer, so the test itself decides when new credentials arrive.
  net->On("POST", Url(app_wire::kGameClientBasicPath)).Hang();
  game().StartNewGameTypeSessionCall(GamePlayType::Jump);
  engine->RunFor(1);
  EXPECT_EQ(game().gameClientBasic_game_temp_random_key, "key-1");
  // The type travels as the enum's number in text; Jump is 1.
  EXPECT_EQ(OpenedForm(wire::kGameTypeSessionPath).at(wire::kFieldGameType), "1");

  game().StartNewGameTypeSessionCall(GamePlayType::Jump);
  engine->RunFor(1);
  EXPECT_TRUE(client().retriedWithAnotherRequestNonce);
  // One accepted call, one refused call and its retry make three.
  EXPECT_EQ(Sent(wire::kGameTypeSessionPath), 3u) << "one retry after the first nonce refusal";
  EXPECT_EQ(Sent(app_wire::kGameClientBasicPath), 1u) << "the second refusal asks for new credentials";
  EXPECT_EQ(game().gameClientBasic_game_temp_random_key, "key-1") << "a refused call keeps the last key";

  // Credentials that arrive within 15 s for the same game open the session again.
  client().userGameClientBasicInUse->client_id = "gc_2";
  // Changing the client id above stands for arriving credentials; the manager needs engine time to
  // notice the change and open the session again.
  engine->RunFor(1);
  EXPECT_EQ(Sent(wire::kGameTypeSessionPath), 4u);
}

TEST_F(GameSessionCallsTest, ASessionCallWithoutAnswerGivesTheNonceBackAndShowsTheOfflineWarningForTenSeconds) {
  net->On("POST", Url(wire::kGameTypeSessionPath)).Fail("refused");
  game().StartNewGameTypeSessionCall(GamePlayType::Count);
  // Waiting for the text itself, and not for a fixed time, lets the ten seconds below be measured
  // from the moment it appears.
  ASSERT_TRUE(engine->RunUntil([&] { return game().gameViewOfflineWarningText->activeSelf(); }, 60));
  // SetUp gave 10. A request that never reached the server must not use up a number.
  EXPECT_EQ(Nonce(), 10) << "the unsent counter is used again";
  EXPECT_TRUE(game().gameViewOfflineWarningBox->activeSelf());
  engine->RunFor(10.5);
  EXPECT_FALSE(game().gameViewOfflineWarningText->activeSelf());
  EXPECT_TRUE(game().gameViewOfflineWarningBox->activeSelf()) << "the box stays until the game view is left";
}

// Without credentials nothing can be sealed: no crash, nothing sent, the game
// is reported as not reaching the server and new credentials are asked for.
TEST_F(GameSessionCallsTest, WithoutCredentialsTheCallsSendNothingAndAskForCredentials) {
  net->On("POST", Url(app_wire::kGameClientBasicPath)).Hang();
  client().userGameClientBasicInUse.reset();
  // The saved list is emptied too, so no copy of the credentials is left to seal a call with.
  data().savedUserGameClientBasicList.clear();
  SaveJumpEntry(500, 0, "");
  // 300 points in 40 s is a game that counts, so the saved copy changes even though nothing can be
  // sent.
  game().SubmitNewGameScoreCall(GamePlayType::Jump, 300, 40, 45, "key-1");
  engine->RunFor(1);
  EXPECT_EQ(Sent(wire::kSubmitNewGameScorePath), 0u);
  EXPECT_EQ(Sent(app_wire::kGameClientBasicPath), 1u);
  EXPECT_TRUE(game().lastSubmitResult.offlineError);
  EXPECT_EQ(game().lastSubmitResult.warning, Result::Warning::Offline);
  // SaveJumpEntry saved 4 plays; the failed send does not take the fifth one back.
  EXPECT_EQ(Jump().times_played, 5) << "the local change stays until the server's copy comes";

  game().StartNewGameTypeSessionCall(GamePlayType::Jump);
  engine->RunFor(1);
  EXPECT_EQ(Sent(wire::kGameTypeSessionPath), 0u);
}

TEST_F(GameSessionCallsTest, ShortOrEmptyGamesAreNotSentAndGamesThatDoNotCountLeaveTheSavedCopy) {
  // The first two games are stopped on the client. The last two are sent, and their warning
  // matches the verdict in the server's answer.
  const struct {
    const char* name;
    int64_t score;
    float playTime;
    bool sent;
    Result::Warning warning;
  } cases[] = {
      {"2.9 s", 400, 2.9f, false, Result::Warning::GameTooShort},
      {"5 s with 0", 0, 5, false, Result::Warning::GameTooShort},
      {"8 s with 0", 0, 8, true, Result::Warning::GameTooShort},
      {"40 s with 49", 49, 40, true, Result::Warning::ScoreTooLow},
  };
  // The server's own verdicts, in the order the sent games arrive.
  net->On("POST", Url(wire::kSubmitNewGameScorePath))
      .Reply(200, R"({"game_scores_state_save_counter":7,"game_too_short":true})")
      .Times(1);
  // Takes over once the rule above is used up: the 8 s game gets the too-short verdict and the 40
  // s game this one. A request from one of the first two cases would shift that order.
  net->On("POST", Url(wire::kSubmitNewGameScorePath))
      .Reply(200, R"({"game_scores_state_save_counter":7,"score_too_low":true})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Saved anew for each case, so a change made by one round cannot pass into the next.
    SaveJumpEntry(500, 0, "");
    const size_t before = Sent(wire::kSubmitNewGameScorePath);
    game().SubmitNewGameScoreCall(GamePlayType::Jump, c.score, c.playTime, c.playTime + 2, "key");
    engine->RunFor(1);
    EXPECT_EQ(Sent(wire::kSubmitNewGameScorePath) - before, c.sent ? 1u : 0u);
    EXPECT_EQ(game().lastSubmitResult.warning, c.warning);
    EXPECT_EQ(game().lastSubmitResult.addedPoints, 0);
    EXPECT_EQ(Jump().times_played, 4);
    EXPECT_EQ(data().user_game_type_scores_info_result->game_scores_state_save_counter, 7);
  }
  // The answers carry counter 7, the same as the saved copy, so nothing has to be brought up to
  // date.
  EXPECT_EQ(Sent(wire::kUserGameTypeScoresInfoPath), 0u) << "the counters agree: no fetch";
}

TEST_F(GameSessionCallsTest, ACountedGameChangesTheSavedCopyFirstAndTheAnswerSettlesIt) {
  // The answer is held back for two seconds, so the single step after the call sees the local
  // change alone.
  net->On("POST", Url(wire::kSubmitNewGameScorePath))
      .Reply(200, R"({"new_best_score":true,"game_scores_state_save_counter":8,"added_league_points":12,
                      "total_league_points":132,"earned_league_points_today":40,"highest_league_point_reached":132,
                      "today_first_game_of_type":true,"today_first_game_cash_amount":"250"})")
      .After(2);
  // The entry is dated today, so today's best of 400 is raised by comparison and not replaced
  // because of a new day.
  SaveJumpEntry(500, 400, ScoreDate());
  game().SubmitNewGameScoreCall(GamePlayType::Jump, 600, 45.5f, 50, "key-9");
  engine->Step();
  EXPECT_EQ(Jump().times_played, 5);
  // 1000 saved plus the 600 just scored; the total is kept as text.
  EXPECT_EQ(Jump().total_score, "1600");
  EXPECT_EQ(Jump().best_score, 600);
  EXPECT_EQ(Jump().today_best_score, 600);
  // The local change moves the saved counter from 7 to 8, the number the server's answer will
  // carry. This is why no fetch follows.
  EXPECT_EQ(data().user_game_type_scores_info_result->game_scores_state_save_counter, 8);
  EXPECT_TRUE(game().lastSubmitResult.waitingForAnswer);

  engine->RunFor(3);
  const Result& r = game().lastSubmitResult;
  EXPECT_FALSE(r.waitingForAnswer);
  EXPECT_TRUE(r.newBest);
  EXPECT_EQ(r.addedPoints, 12);
  // The league points from before the game are kept in the result: 120 and the 12 added give the
  // 132 below.
  EXPECT_EQ(r.oldPoints, 120);
  EXPECT_EQ(Jump().league_point, 132);
  EXPECT_EQ(Jump().earned_league_points_today, 40);
  EXPECT_FALSE(r.todaysFirstGameCashAwardText.empty());
  EXPECT_TRUE(game().currencyAwardShown);
  EXPECT_EQ(data().appUser->pellowvarne_user.game_scores_state_save_counter, 8);
  EXPECT_EQ(Sent(wire::kUserGameTypeScoresInfoPath), 0u) << "the answer brought the counters together";
  const eng::json::Json sent = OpenedForm(wire::kSubmitNewGameScorePath);
  EXPECT_EQ(sent.at(wire::kFieldNewScore), "600");
  // The play time is sent with three decimals, so 45.5 becomes 45.500.
  EXPECT_EQ(sent.at(wire::kFieldGamePlayTime), "45.500");
  EXPECT_EQ(sent.at(wire::kFieldGameTempRandomKey), "key-9");
}

TEST_F(GameSessionCallsTest, ANewHighestLeagueShowsItsFirstReachAwardOnceTheAnnouncementHadItsTime) {
  // The shared scene has neither manager; this test adds them so the league table can be read and
  // the award items can be named.
  AddManager(eng::NewObject("Leagues"), hub(), &MainScript::leaguesManagerScript);
  auto& market = AddManager(eng::NewObject("Market"), hub(), &MainScript::marketManagerScript);
  GameTypeLeaguesInfo table;
  for (int tier = 1; tier <= 3; ++tier) {
    GameTypeLeaguesInfo_AllLeaguesInfo league;
    league.rank_group = 1, league.inner_tier = tier;
    table.all_leagues_info.push_back(league);
  }
  // Index 1 is tier 2 of the group. It alone carries an award, so the dialog can list these items
  // only if 132 points lead to this league.
  table.all_leagues_info[1].reach_award_currency_array = {{"gem", "5"}, {"cash", "250"}};  // Iron 2
  data().game_type_leagues_info = table;
  net->On("POST", Url(wire::kSubmitNewGameScorePath))
      .Reply(200, R"({"game_scores_state_save_counter":8,"added_league_points":12,"total_league_points":132,
                      "highest_league_point_reached":132,"a_new_highest_league_is_reached":true})");
  SaveJumpEntry(500, 400, ScoreDate());
  game().SubmitNewGameScoreCall(GamePlayType::Jump, 600, 45.5f, 50, "key-9");
  engine->RunFor(1);
  ASSERT_TRUE(game().lastSubmitResult.newHighestLeague);
  // Taken after the answer has arrived, so the dialog that counts is the one that comes later.
  const size_t before = OpenDialogs();
  // With the first second this makes 3.9 s without a dialog; the 0.4 s below brings it to 4.3 s,
  // by which time it must be open.
  engine->RunFor(2.9);
  EXPECT_EQ(OpenDialogs(), before) << "the new-league view shows first";
  engine->RunFor(0.4);
  ASSERT_EQ(OpenDialogs(), before + 1);
  const std::string texts = testing_support::TextsUnder(dialogs().allCreatedCurrentWarnings.back().get());
  // The expected names come from the market manager itself, so the check follows its wording and
  // number format.
  EXPECT_NE(texts.find(market.MakeItemViewFromCurrency({"gem", "-", "5"}, false).item_name), std::string::npos) << texts;
  EXPECT_NE(texts.find(market.MakeItemViewFromCurrency({"cash", "-", "250"}, false).item_name), std::string::npos);
}

TEST_F(GameSessionCallsTest, TodaysBestBelongsToTheScoreDayANewDayReplacesItEvenWhenLower) {
  const eng::DateTime day = *eng::DateTime::ParseIso8601("2027-03-23T00:00:00Z");
  // At 11:59 UTC on the 23rd, and already at 13:00 on the 22nd, the score day is the 23rd: the day
  // turns around noon UTC and not at midnight.
  EXPECT_EQ(GamePlayManagerScript::GetScoreDayDate(*eng::DateTime::ParseIso8601("2027-03-23T11:59:00Z")), day);
  EXPECT_EQ(GamePlayManagerScript::GetScoreDayDate(*eng::DateTime::ParseIso8601("2027-03-22T13:00:00Z")), day);

  net->On("POST", Url(wire::kSubmitNewGameScorePath)).Reply(200, R"({"game_scores_state_save_counter":8})").After(1);
  // Yesterday's best of 800 is higher than the 300 about to be scored. The older date is what lets
  // 300 replace it, while the all-time best of 900 stays.
  SaveJumpEntry(900, 800, ScoreDate(-1));
  game().SubmitNewGameScoreCall(GamePlayType::Jump, 300, 40, 45, "key");
  engine->Step();
  EXPECT_EQ(Jump().today_best_score, 300);
  EXPECT_EQ(Jump().date_as_today_for_scores, ScoreDate());
  EXPECT_EQ(Jump().best_score, 900);
  EXPECT_TRUE(game().lastSubmitResult.newTodayBest);
}

// The score is sent even when the saved copy has no entry of its type, and the
// server's copy is fetched after it.
TEST_F(GameSessionCallsTest, AGameOfATypeTheSavedCopyLacksIsSubmittedThenTheScoresAreFetched) {
  net->On("POST", Url(wire::kSubmitNewGameScorePath)).Reply(200, R"({"game_scores_state_save_counter":3})");
  net->On("POST", Url(wire::kUserGameTypeScoresInfoPath))
      .Reply(200, R"({"game_scores_state_save_counter":3,"user_game_scores_info":[
                      {"game_type":0,"times_played":1,"best_score":300,"total_score":"300"}]})");
  // The first round has no saved record at all; the second has one that holds Jump but not Count.
  for (bool savedRecord : {false, true}) {
    SCOPED_TRACE(savedRecord);
    data().user_game_type_scores_info_result.reset();
    // Counter 3 is the number both scripted answers carry.
    if (savedRecord) SaveJumpEntry(10, 10, "", 3);
    const size_t fetches = Sent(wire::kUserGameTypeScoresInfoPath);
    game().SubmitNewGameScoreCall(GamePlayType::Count, 300, 40, 45, "key");
    engine->RunFor(2);
    // The count runs over both rounds, so the second round expects two.
    EXPECT_EQ(Sent(wire::kSubmitNewGameScorePath), savedRecord ? 2u : 1u);
    EXPECT_EQ(Sent(wire::kUserGameTypeScoresInfoPath), fetches + 1);
    EXPECT_TRUE(net->sent().back().url.ends_with(wire::kUserGameTypeScoresInfoPath)) << "the fetch follows";
    ASSERT_TRUE(data().user_game_type_scores_info_result);
    // The fetched list replaced the saved one: entry 0 is now Count with 300, not the Jump entry
    // with 10.
    EXPECT_EQ(data().user_game_type_scores_info_result->user_game_scores_info.at(0).best_score, 300);
  }
}

TEST_F(GameSessionCallsTest, RefusedSubmissionsRaiseTheirWarningAndDialog) {
  // The session and credential refusals end in the session warning without a dialog; the time and
  // score refusals open a dialog and leave the warning at None.
  const struct {
    const char* code;
    bool sessionError, mismatch, tooHigh;
    size_t dialogs;
  } cases[] = {
      {wire::kCodeGameSessionUsed, true, false, false, 0},
      {app_wire::kCodeGameClientInvalid, true, false, false, 0},
      {wire::kCodeGamePlayTimeMismatch, false, true, false, 1},
      {wire::kCodeGameScoreTooHigh, false, false, true, 1},
  };
  net->On("POST", Url(app_wire::kGameClientBasicPath)).Hang();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Good for one request, so the next round's code is not hidden behind this rule.
    net->On("POST", Url(wire::kSubmitNewGameScorePath)).Reply(400, ErrorBody(c.code)).Times(1);
    SaveJumpEntry(500, 0, "");
    const size_t open = OpenDialogs();
    // Cleared each round, or the flag from the round before would satisfy the check below.
    game().sessionWarningsShown = false;
    game().SubmitNewGameScoreCall(GamePlayType::Jump, 300, 40, 45, "key");
    engine->RunFor(1);
    const Result& r = game().lastSubmitResult;
    EXPECT_EQ(r.sessionError, c.sessionError);
    EXPECT_EQ(r.playTimeMismatch, c.mismatch);
    EXPECT_EQ(r.scoreTooHigh, c.tooHigh);
    EXPECT_EQ(r.warning, c.sessionError ? Result::Warning::Session : Result::Warning::None);
    EXPECT_TRUE(game().sessionWarningsShown);
    EXPECT_EQ(OpenDialogs() - open, c.dialogs);
    // The counted game ran the saved copy ahead: the server's copy is fetched.
    EXPECT_GE(Sent(wire::kUserGameTypeScoresInfoPath), 1u);
  }
  // Counted over all four rounds.
  EXPECT_EQ(Sent(app_wire::kGameClientBasicPath), 1u) << "only the credential refusal renews them";
}

TEST_F(GameSessionCallsTest, TheSavedCopyIsFetchedWhenCountersDifferOrAMonthlyWipePassed) {
  // The fetch never finishes, so no answer changes the saved copy between cases. The last case
  // still expects its own request while the earlier one hangs.
  net->On("POST", Url(wire::kUserGameTypeScoresInfoPath)).Hang();
  // The wipe dates are counted back from this moment; the last-month case goes back one month and
  // one more day.
  const eng::DateTime now = hub().GetServerCorrectedNow();
  const struct {
    const char* name;
    int serverCounter;
    std::string wiped;
    bool fetch;
  } cases[] = {
      {"same counters, no wipe", 7, "", false},
      {"same counters, wiped yesterday", 7, now.AddDays(-1).ToIso8601(), false},
      {"same counters, wiped last month", 7, now.AddMonths(-1).AddDays(-1).ToIso8601(), true},
      {"counters differ", 8, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveJumpEntry(1, 1, "");
    // Has to follow SaveJumpEntry, which sets both counters to 7; here the server's side alone
    // moves.
    data().appUser->pellowvarne_user.game_scores_state_save_counter = c.serverCounter;
    data().appUser->pellowvarne_user.last_time_monthly_leagues_wiped = c.wiped;
    const size_t before = Sent(wire::kUserGameTypeScoresInfoPath);
    game().CheckIfSavedUserGameScoresStateSameAsServer();
    engine->RunFor(0.5);
    EXPECT_EQ(Sent(wire::kUserGameTypeScoresInfoPath) - before, c.fetch ? 1u : 0u);
  }
}

TEST_F(GameSessionCallsTest, TheCashMarksShowWhereTodaysFirstGameStillPays) {
  GamePlayManagerScript& g = game();
  // Jump was played today, so its first-game cash is already taken and its mark must go.
  SaveJumpEntry(10, 10, ScoreDate());
  UserGameTypeScoreInfo count;
  count.game_type = static_cast<int>(GamePlayType::Count);
  // The last score day is two days back, so today's first Count game still pays.
  count.date_as_today_for_scores = ScoreDate(-2);
  data().user_game_type_scores_info_result->user_game_scores_info.push_back(count);
  g.RefreshTodaysFirstGameAwardMarks();
  EXPECT_TRUE(g.countGameTypeMainMenuButtonMoneyIcon->activeSelf());
  EXPECT_FALSE(g.jumpGameTypeMainMenuButtonMoneyIcon->activeSelf()) << "played today";
  EXPECT_TRUE(g.sheepRushGameTypeMainMenuButtonMoneyIcon->activeSelf()) << "no entry: unchanged";

  // Jump held the only plays set in this record. Without them the player counts as new, and even
  // the mark of a type without an entry is hidden.
  Jump().times_played = 0;
  g.RefreshTodaysFirstGameAwardMarks();
  EXPECT_FALSE(g.countGameTypeMainMenuButtonMoneyIcon->activeSelf()) << "never played: no marks";
  EXPECT_FALSE(g.sheepRushGameTypeMainMenuButtonMoneyIcon->activeSelf());
}

TEST_F(GameSessionCallsTest, TheErrorDialogsNameTheUser) {
  game().OpenGameTooHighScoreError();
  ASSERT_EQ(OpenDialogs(), 1u);
  // u1 is the id SetUp put into the user record.
  EXPECT_NE(testing_support::TextsUnder(dialogs().allCreatedCurrentWarnings.back().get()).find("u1"),
            std::string::npos);
}

// ---- against the local server over loopback ----------------------------------

class GameSessionCallsLoopbackTest : public testing_support::GameLoopbackTest {
 protected:
  // No answers are scripted here: the credentials, session keys and scores come from the server
  // running in the test.
  void SetUp() override {
    LoadGameScene("GameSessionCallsLoopback", {.guest = {"refresh-secret-7", "w-u7", "u7"}});
    engine->Frame();
  }
};

TEST_F(GameSessionCallsLoopbackTest, ASessionKeyIsTakenByOneSubmissionAndTheScoresComeForEveryType) {
  // Starts before the first call of the test body, so the last check covers the log of both
  // submissions.
  eng::LogCapture log;
  // Unlike the scripted fixture, the client has to get its credentials itself, and calls cannot be
  // sealed until it has them.
  ASSERT_TRUE(engine->RunUntil([&] { return client().userGameClientBasicInUse.has_value(); }, 30)) << log.All();
  game().FetchUserGameTypeScoresInfoFromServer();
  ASSERT_TRUE(engine->RunUntil([&] { return hub().GetPlayerData().user_game_type_scores_info_result.has_value(); },
                               30));
  // A guest without games still gets one entry for each of the six types.
  EXPECT_EQ(hub().GetPlayerData().user_game_type_scores_info_result->user_game_scores_info.size(), 6u);

  game().StartNewGameTypeSessionCall(GamePlayType::Jump);
  ASSERT_TRUE(engine->RunUntil([&] { return !game().gameClientBasic_game_temp_random_key.empty(); }, 30));
  // Copied, because the same key is submitted twice and the manager's field may change in between.
  const std::string key = game().gameClientBasic_game_temp_random_key;

  // Too short to count, but the server takes it (and its key): a few
  // seconds, which the session opened just now can have lasted.
  game().SubmitNewGameScoreCall(GamePlayType::Jump, 400, 4, 4.5f, key);
  ASSERT_TRUE(engine->RunUntil([&] { return !game().lastSubmitResult.waitingForAnswer; }, 30));
  EXPECT_TRUE(game().lastSubmitResult.tooShort);
  EXPECT_FALSE(game().lastSubmitResult.sessionError) << log.All();
  EXPECT_FALSE(game().lastSubmitResult.offlineError);

  // The same key again, with the same score and times, so the key's earlier use is what makes the
  // server refuse it.
  game().SubmitNewGameScoreCall(GamePlayType::Jump, 400, 4, 4.5f, key);
  // Depends on the call marking its result as waiting before it returns; otherwise the first
  // submission's result would end this wait at once.
  ASSERT_TRUE(engine->RunUntil([&] { return !game().lastSubmitResult.waitingForAnswer; }, 30));
  EXPECT_TRUE(game().lastSubmitResult.sessionError) << "a key serves one submission";
  EXPECT_EQ(game().lastSubmitResult.warning, Result::Warning::Session);
  EXPECT_FALSE(log.Contains(key)) << "the session key stays out of the log";
}

}  // namespace

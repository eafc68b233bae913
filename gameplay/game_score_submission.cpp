// The score submission: the saved score info changes first, the score goes to
// the server, and its answer decides what the ending screen says. The ending
// screen reads lastSubmitResult.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/app_call.h"
#include "core/game_client_basic_script.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "engine/base/decimal.h"
#include "engine/core/log.h"
#include "engine/runtime/random_sources.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_session_calls_shared.h"
#include "gameplay/leagues_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/game_sessions.h"

namespace sheep {

namespace wire = protocol::game_sessions;
namespace app_wire = protocol::application;
using Result = GamePlayManagerScript::GameScoreSubmitResult;

namespace {

constexpr const char* kCashKey = "cash";
// The answer's amounts fly to the counters and its objectives count. No
// account repair: the saved scores are checked against the server's after
// every submission.
constexpr CallPolicy kSubmitPolicy{.apply_currencies = true, .currency_effect = true, .apply_objectives = true};

// What the finishing step compares against.
struct SubmitStart {
  bool hadEntry = false;
  bool fireworksStarted = false;
  int oldHighest = 0;
  int minRequiredScore = 0;  // 0: the league has no limit entry
  bool hasLimit = false;
};

LeagueTier TierOf(MainScript& hub, GamePlayType type) {
  LeaguesManagerScript* leagues = hub.leaguesManagerScript.get();
  if (!leagues) return LeagueTier::Null;
  auto it = leagues->userCalculatedGameLeagueTiers.find(type);
  return it == leagues->userCalculatedGameLeagueTiers.end() ? LeagueTier::Null : it->second;
}

bool IsLeagueType(GamePlayType type) { return type != GamePlayType::Watch; }

// The server keeps an entry of every type from the start. Before the first
// fetch the saved copy has none (a new player's first game): the game starts
// a blank one there, as the server's, so the game's points and its tier are
// drawn at once; the fetch after the answer brings the server's copy.
UserGameTypeScoreInfo& SavedScoreInfo(PlayerData& data, GamePlayType type) {
  if (UserGameTypeScoreInfo* saved = FindScoreInfo(data, type)) return *saved;
  if (!data.user_game_type_scores_info_result) data.user_game_type_scores_info_result.emplace();
  UserGameTypeScoreInfo blank;
  blank.user_id = data.user ? data.user->user_id : std::string();
  blank.game_type = static_cast<int>(type);
  blank.total_score = "0";
  return data.user_game_type_scores_info_result->user_game_scores_info.emplace_back(std::move(blank));
}

// Only a ranked tier is a league to announce: Unranked, or Null without a
// league table, is where every player starts.
bool IsAnnouncedTier(LeagueTier tier) { return static_cast<int>(tier) > static_cast<int>(LeagueTier::Unranked); }

// The celebrating header; the fireworks start once per submission.
void Celebrate(GamePlayManagerScript& game, const char* mode, bool& fireworksStarted) {
  game.SetEndingScreenScoreHeader(mode);
  if (fireworksStarted) return;
  fireworksStarted = true;
  game.StartNewBestScoreFireworks();
}

// The saved copy's guess for a counted game: totals, bests of all time and of today, the counter.
void ApplyCountedGameLocally(GamePlayManagerScript& game, MainScript& hub, UserGameTypeScoreInfo& info,
                             int64_t score, Result& out, bool& fireworksStarted) {
  if (std::optional<eng::Decimal> total = eng::Decimal::ParseAnyStyle(info.total_score))
    info.total_score = (*total + eng::Decimal(score)).ToString();
  else
    eng::Log::Warn("game scores: the saved total score does not read; it stays until the next fetch");
  info.times_played += 1;
  if (info.best_score < score) {
    info.best_score = score;
    out.newBest = true;
    Celebrate(game, GamePlayManagerScript::kEndingHeaderModeNewBest, fireworksStarted);
  }
  if (game.IsTodaysBestStale(info)) {
    out.newTodayBest = true;
    info.today_best_score = score;
    info.date_as_today_for_scores = hub.GetServerCorrectedNow().Date().WithKind(eng::DateTime::Kind::Utc).ToIso8601();
  } else if (info.today_best_score < score) {
    info.today_best_score = score;
    out.newTodayBest = true;
  }
  if (out.newTodayBest && !out.newBest)
    Celebrate(game, GamePlayManagerScript::kEndingHeaderModeNewTodayBest, fireworksStarted);
  hub.GetPlayerData().user_game_type_scores_info_result->game_scores_state_save_counter += 1;
}

// Which note about double league points shows; Watch has no league, so none.
Result::DoublePointsNote PickDoublePointsNote(bool premium, const Result& out, bool belowLimit) {
  if (!IsLeagueType(out.type)) return Result::DoublePointsNote::None;
  const bool master = out.oldTier == LeagueTier::MasterLeague;
  if (!premium) return master ? Result::DoublePointsNote::None : Result::DoublePointsNote::GetPremium;
  if (master) return Result::DoublePointsNote::None;
  if (out.scoreTooLow || out.tooShort || belowLimit) return Result::DoublePointsNote::MoreScoreNeeded;
  return Result::DoublePointsNote::Activated;
}

// Everything before the request: the local guess and the league notes.
SubmitStart PrepareSubmission(GamePlayManagerScript& game, MainScript& hub, GamePlayType type, int64_t score,
                              float playTime, Result& out) {
  PlayerData& data = hub.GetPlayerData();
  const bool premium = data.appUser && data.appUser->top_vip_tier > 0;
  CalculateLeagueTiersOf(hub, false);
  game.RefreshEndingScreenLeagueIcon();
  out.oldTier = TierOf(hub, type);
  SubmitStart start;
  start.hadEntry = FindScoreInfo(data, type) != nullptr;
  UserGameTypeScoreInfo& saved = SavedScoreInfo(data, type);
  const UserGameTypeScoreInfo info = saved;
  start.oldHighest = info.highest_league_point_reached;
  out.oldPoints = out.leaguePoints = info.league_point;
  out.scoreTooLow = score < wire::kMinCountedScore;
  out.tooShort = playTime < wire::kMinCountedPlayTimeSeconds;
  out.counted = !out.tooShort && !out.scoreTooLow;
  if (out.counted) ApplyCountedGameLocally(game, hub, saved, score, out, start.fireworksStarted);

  if (!(out.counted && (out.newBest || out.newTodayBest))) {
    if (AudioCommonSoundEffectsScript* sounds = game.soundEffects()) {
      const int which = eng::GameRandom().Range(0, static_cast<int>(GamePlayManagerScript::kConsolationSounds.size()));
      sounds->PlaySoundEffect(GamePlayManagerScript::kConsolationSounds[static_cast<size_t>(which)]);
    }
  }
  game.ShowPerformanceReview(out.counted && (out.newBest || out.newTodayBest));
  game.RefreshBestScoresText(type);
  game.ShowLeaguePoints(info.league_point);
  out.waitingForAnswer = true;

  const bool master = out.oldTier == LeagueTier::MasterLeague;
  if (LeaguesManagerScript* leagues = hub.leaguesManagerScript.get()) {
    const LeagueForPoints found = leagues->FindLeagueForPoints(info.league_point, static_cast<int>(type));
    if (found.limit) {
      start.hasLimit = true;
      start.minRequiredScore = found.limit->min_required_score;
    }
  }
  const bool belowLimit = start.hasLimit && score < start.minRequiredScore;
  if (out.counted && !master && IsLeagueType(type)) {
    if (info.earned_league_points_today >= wire::kDailyLeaguePointLimit) out.mildWarning = out.dailyLimitReached = true;
    if (belowLimit) {
      out.mildWarning = true;
      out.needMoreScoreMin = start.minRequiredScore;
    }
  }
  out.doublePointsNote = PickDoublePointsNote(premium, out, belowLimit);
  game.DrawEndingScreenSubmitResult();
  return start;
}

// A game this short, or empty and nearly as short, is not worth a request.
bool SkipsRequest(int64_t score, float playTime) { return playTime <= 3 || (score <= 0 && playTime <= 7); }

// The amounts and objectives of the answer are in already (kSubmitPolicy).
void ApplySubmitSuccess(GamePlayManagerScript& game, MainScript& hub, GamePlayType type, const AppCallResult& answer,
                        Result& out) {
  const std::optional<ReturnedSubmitNewScoreCallResult> read = answer.Read<ReturnedSubmitNewScoreCallResult>();
  if (!read) {
    eng::Log::Warn("game scores: the submission answer is not a record");
    return;
  }
  const ReturnedSubmitNewScoreCallResult& r = *read;
  PlayerData& data = hub.GetPlayerData();
  if (data.appUser) data.appUser->pellowvarne_user.game_scores_state_save_counter = r.game_scores_state_save_counter;
  out.tooShort = r.game_too_short;
  out.scoreTooLow = r.score_too_low;
  out.newBest = r.new_best_score;
  out.newTodayBest = r.new_today_best_score;
  const std::optional<eng::Decimal> cash = eng::Decimal::ParseAnyStyle(r.today_first_game_cash_amount);
  if (r.today_first_game_of_type && cash && *cash > eng::Decimal(0)) {
    game.currencyAwardShown = true;
    out.mildWarning = true;
    out.todaysFirstGameCashAwardText = MarketManagerScript::FormatCurrencyAmountText(kCashKey, *cash);
  }
  if (UserGameTypeScoreInfo* info = FindScoreInfo(data, type)) {
    info->highest_league_point_reached = r.highest_league_point_reached;
    info->league_point = r.total_league_points;
    info->earned_league_points_today = r.earned_league_points_today;
  }
  out.leaguePoints = r.total_league_points;
  out.addedPoints = r.added_league_points;
  out.newHighestLeague = r.a_new_highest_league_is_reached;
}

void ApplySubmitAnswer(GamePlayManagerScript& game, MainScript& hub, GamePlayType type, const AppCallResult& r,
                       Result& out) {
  GameClientBasicScript* client = hub.gameClientBasicScript.get();
  if (!r.answered()) {
    out.offlineError = true;
    if (client) StepNonceBackAfterNoAnswer(*client, r);
    return;
  }
  if (r.ok()) {
    ApplySubmitSuccess(game, hub, type, r, out);
    return;
  }
  const std::string& code = r.code();
  if (code == wire::kCodeGameSessionInvalid || code == wire::kCodeGameSessionUsed) {
    out.sessionError = true;
  } else if (code == wire::kCodeGamePlayTimeMismatch) {
    out.playTimeMismatch = true;
    game.OpenGamePlayTimeDoesNotMatchServerTimeError();
  } else if (code == wire::kCodeGameScoreTooHigh) {
    out.scoreTooHigh = true;
    game.OpenGameTooHighScoreError();
  } else if (IsGameClientErrorCode(code)) {
    out.sessionError = true;
    if (client) client->GetNewGameClientBasicCall();
  }
}

// After every path: the one warning, the boxes, the refetch and the leagues.
void FinishSubmission(GamePlayManagerScript& game, MainScript& hub, GamePlayType type, SubmitStart& start,
                      Result& out) {
  out.waitingForAnswer = false;
  const UserGameTypeScoreInfo* info = FindScoreInfo(hub.GetPlayerData(), type);
  const bool master = out.oldTier == LeagueTier::MasterLeague;
  const bool league = IsLeagueType(type);
  if (league && !out.scoreTooLow && !out.tooShort && info &&
      info->earned_league_points_today >= wire::kDailyLeaguePointLimit && !master)
    out.mildWarning = out.dailyLimitReached = true;
  // The too-short and too-low notes tell of league points, which Watch has none of.
  out.warning = out.sessionError              ? Result::Warning::Session
                : out.offlineError            ? Result::Warning::Offline
                : league && out.tooShort      ? Result::Warning::GameTooShort
                : league && out.scoreTooLow   ? Result::Warning::ScoreTooLow
                                              : Result::Warning::None;
  const bool errorShown = out.playTimeMismatch || out.scoreTooHigh;
  if (out.warning != Result::Warning::None || errorShown || out.mildWarning) game.sessionWarningsShown = true;
  if (out.warning != Result::Warning::None || errorShown)
    game.SetEndingScreenScoreHeader(std::string());  // the plain header also stops the fireworks
  else if (out.newBest)
    Celebrate(game, GamePlayManagerScript::kEndingHeaderModeNewBest, start.fireworksStarted);
  else if (out.newTodayBest)
    Celebrate(game, GamePlayManagerScript::kEndingHeaderModeNewTodayBest, start.fireworksStarted);
  else
    game.SetEndingScreenScoreHeader(std::string());
  game.DrawEndingScreenSubmitResult();

  // A game the saved copy could not take is corrected by the server's copy.
  if (start.hadEntry)
    game.CheckIfSavedUserGameScoresStateSameAsServer();
  else
    game.FetchUserGameTypeScoresInfoFromServer();
  game.RefreshTodaysFirstGameAwardMarks();
  CalculateLeagueTiersOf(hub, true);
  out.newTier = TierOf(hub, type);
  info = FindScoreInfo(hub.GetPlayerData(), type);
  if (league && IsAnnouncedTier(out.newTier) && (out.newHighestLeague || out.newTier != out.oldTier)) {
    out.newLeagueResult = true;
    out.highestEverLeague = out.newHighestLeague || (info && info->highest_league_point_reached > start.oldHighest &&
                                                     info->league_point == info->highest_league_point_reached);
    if (LeaguesManagerScript* leagues = hub.leaguesManagerScript.get()) {
      leagues->ShowNewLeagueResult(type, out.oldTier, out.newTier, out.highestEverLeague);
      leagues->FadeCelebrationSounds();
    }
    if (out.newHighestLeague)
      game.StartRoutine(game.LeagueReachAwardRoutine(static_cast<int>(out.leaguePoints)), "LeagueReachAwardRoutine");
  }
  game.RefreshEndingScreenLeagueIcon();
  game.StartRoutine(game.LeaguePointsCountUpRoutine(out.oldPoints, out.leaguePoints), "LeaguePointsCountUpRoutine");
}

}  // namespace

void GamePlayManagerScript::SubmitNewGameScoreCall(GamePlayType type, int64_t score, float playTime, float totalTime,
                                                   const std::string& sessionKey) {
  StartRoutine(SubmitNewGameScoreRoutine(type, score, playTime, totalTime, sessionKey), "SubmitNewGameScoreCall");
}

eng::Task<> GamePlayManagerScript::SubmitNewGameScoreRoutine(GamePlayType type, int64_t score, float playTime,
                                                             float totalTime, std::string sessionKey) {
  MainScript* hub = mainscript.get();
  if (!hub) co_return;
  char times[96];
  std::snprintf(times, sizeof times, "play time %.2f s, total time %.2f s", playTime, totalTime);
  eng::Log::Info("game score of type " + std::to_string(static_cast<int>(type)) + ": " + std::to_string(score) + ", " +
                 times);
  lastSubmitResult = {};
  lastSubmitResult.type = type;
  SubmitStart start = PrepareSubmission(*this, *hub, type, score, playTime, lastSubmitResult);
  if (!start.hadEntry) eng::Log::Info("game scores: no saved entry of this type; the server's copy follows the game");

  if (!SkipsRequest(score, playTime)) {
    UserBaseFunctionsScript* account = hub->userBaseScript.get();
    GameClientBasicScript* client = hub->gameClientBasicScript.get();
    char play[32], total[32];
    std::snprintf(play, sizeof play, wire::kTimeTextFormat, static_cast<double>(playTime));
    std::snprintf(total, sizeof total, wire::kTimeTextFormat, static_cast<double>(totalTime));
    std::optional<GameClientBasicScript::Form> form;
    if (client)
      form = client->AddGameClientFields({{wire::kFieldGameType, std::to_string(static_cast<int>(type))},
                                          {wire::kFieldNewScore, std::to_string(score)},
                                          {wire::kFieldGamePlayTime, play},
                                          {wire::kFieldGameTotalTime, total},
                                          {wire::kFieldGameTempRandomKey, std::move(sessionKey)}});
    AppCallResult r;  // not sent, unless it is
    if (!account || !form) {
      // Without credentials the score cannot be sealed: as if offline, and new credentials are asked for.
      if (client) client->GetNewGameClientBasicCall();
    } else {
      r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kSubmitNewGameScorePath,
                                    std::move(*form),
                                    {.show_internal_and_request_errors = true, .wait_if_no_user_data = true},
                                    kSubmitPolicy);
    }
    hub = mainscript.get();
    if (!hub) co_return;
    ApplySubmitAnswer(*this, *hub, type, r, lastSubmitResult);
  }
  FinishSubmission(*this, *hub, type, start, lastSubmitResult);
}

}  // namespace sheep

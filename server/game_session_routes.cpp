/*
 * Follows a game from the opening of its session to its recorded score. OpenSession hands out a
 * random key and stores its digest with the game type and opening time; SubmitScore later finds
 * that session, holds the claimed times and score against what the server measured, and marks it
 * used. A game that counts then updates the user's entry, league points, awards and daily
 * objectives in the same state change. No job resets entries when a day or month ends:
 * CurrentEntry applies the resets on reading, for the scores answer and the submission alike.
 */
#include "server/game_session_routes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/base/decimal.h"
#include "protocol/common.h"
#include "protocol/daily_objectives.h"
#include "protocol/game_sessions.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"
#include "server/daily_objectives.h"
#include "server/farm_tables.h"
#include "server/game_client_routes.h"
#include "server/game_score_caps.h"
#include "server/tokens.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::game_sessions;

constexpr const char* kRoot = "game_sessions";
constexpr const char* kSessions = "sessions";
constexpr const char* kScores = "scores";
constexpr const char* kEntriesKey = "types";
constexpr const char* kCounterKey = "game_scores_state_save_counter";
constexpr const char* kSessionKeyPrefix = "gs_";
constexpr size_t kSessionKeyBytes = 16;
// Older sessions of a user go first when a new one would pass this.
constexpr size_t kMaxSessionsPerUser = 32;

// The play time is the total time less pauses, so it cannot exceed it; the
// slack covers the rounding of the two texts.
constexpr double kPlayTimeSlackSeconds = 0.5;
// The game starts after its session opens (the session call goes out before
// the countdown), so the session lasts the whole game; a few seconds cover a
// session call that reached the server late and the two clocks' steps.
constexpr double kSessionTimeSlackSeconds = 5;
// League points of one counted game that reaches the league's least score:
// from the least, rising with the score to the most at the league's top score.
constexpr int kLeastGamePoints = 5;
constexpr int kMostGamePoints = 20;
// Without a league table: 25 ranked leagues, the last one the Master league.
constexpr int kDefaultLeagueCount = 25;
// The table's rank group that marks the Master league, where the daily limit on league points does
// not apply.
constexpr int kMasterRankGroup = 9;

// Gives 0 for a missing or non-integer field, so a session without a usable opening time reads as
// opened at Unix time 0 and therefore as expired.
int64_t Whole(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

std::string Text(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The whole text must be a plain decimal of 0 or more: "12.5" passes, while "1e3", "12.5s", "-1"
// and an empty text give none.
std::optional<double> SecondsText(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // from_chars also reads "inf" and "nan" without an error, and a NaN would slip through the time
  // comparisons in CheckPlay, since each of them comes out false.
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

// Read as 64 bits and checked before the cast, so a large number cannot be cut down to a valid
// type.
std::optional<int> GameTypeText(const std::string& text) {
  std::optional<int64_t> type = WholeNumber<int64_t>(text);
  if (!type || *type < 0 || *type >= wire::kGameTypeCount) return std::nullopt;
  return static_cast<int>(*type);
}

// League types come first in the numbering, so one bound sets them apart; the types passed in have
// been through GameTypeText and are not negative.
bool IsLeagueType(int type) { return type < wire::kLeagueGameTypeCount; }

// ---- score days and months ----

eng::DateTime Now(int64_t nowMs) { return eng::DateTime::FromUnixMs(nowMs); }

// Writes midnight at the start of the day, which ScoreDay maps back to the same day.
std::string DayText(const eng::DateTime& day) { return day.Date().WithKind(eng::DateTime::Kind::Utc).ToIso8601(); }

std::optional<eng::DateTime> EntryDate(const json& entry) {
  std::string text = Text(entry, "date_as_today_for_scores");
  return text.empty() ? std::nullopt : eng::DateTime::ParseIso8601(text);
}

// A time belongs to its nearest midnight, as the clients read score dates.
eng::DateTime ScoreDay(const eng::DateTime& at) { return at.Hour() < 12 ? at.Date() : at.Date().AddDays(1); }

// An entry without a readable date is stale, and so is one dated on a later day, because nothing
// but the same day matches. A stamp of 3 May 23:00 belongs to 4 May and is fresh on that day.
bool TodayBestStale(const json& entry, const eng::DateTime& now) {
  std::optional<eng::DateTime> date = EntryDate(entry);
  return !date || ScoreDay(*date) != now.Date();
}

// The score day decides the month, so a stamp of 31 May 13:00 counts for June. Without a readable
// date the entry was not played this month.
bool PlayedThisMonth(const json& entry, const eng::DateTime& now) {
  std::optional<eng::DateTime> date = EntryDate(entry);
  if (!date) return false;
  eng::DateTime day = ScoreDay(*date);
  return day.Year() == now.Year() && day.Month() == now.Month();
}

// ---- score records ----

json DefaultEntry(const std::string& userId, int type) {
  // The total is text because PlusScore sums it as a decimal and writes it back that way. The
  // empty date makes a new entry stale, so the first counted game in it is also the first of its
  // day.
  return {{"user_id", userId},
          {"game_type", type},
          {"league_point", 0},
          {"earned_league_points_today", 0},
          {"highest_league_point_reached", 0},
          {"total_score", "0"},
          {"best_score", 0},
          {"today_best_score", 0},
          {"times_played", 0},
          {"date_as_today_for_scores", ""}};
}

// Null both for a user without scores and for a record that is not an object, so callers treat
// either as never played.
const json* FindScores(const Records& doc, const std::string& userId) {
  const json* scores = doc.Find(kRoot, kScores, userId);
  return scores && scores->is_object() ? scores : nullptr;
}

// The stored entry as it stands now: league points are the month's and the
// day's earned points the score day's.
json CurrentEntry(const json* scores, const std::string& userId, int type, const eng::DateTime& now) {
  json entry = DefaultEntry(userId, type);
  if (scores) {
    auto entries = scores->find(kEntriesKey);
    if (entries != scores->end() && entries->is_object()) {
      auto stored = entries->find(std::to_string(type));
      // Fields the stored entry lacks keep their defaults. A merge patch removes a field whose
      // stored value is null, and Whole or Text then reads it as 0 or empty.
      if (stored != entries->end() && stored->is_object()) entry.merge_patch(*stored);
    }
  }
  // The resets touch this copy alone; the stored entry keeps its old numbers until a counted game
  // writes the copy back. today_best_score is left as it was, and CountGame replaces it when the
  // date is stale.
  if (!PlayedThisMonth(entry, now)) entry["league_point"] = 0;
  if (TodayBestStale(entry, now)) entry["earned_league_points_today"] = 0;
  return entry;
}

// ---- leagues ----

struct League {
  // Counts up from the lowest league, which is why AddLeaguePoints can compare two leagues by
  // index.
  int index = 0;
  bool master = false;
  int64_t minScore = 0;
  int64_t topScore = 0;  // 0: none given
  json reachAward = json::array();
};

// Built on the first call and kept, since LeagueFor and ReadLimits hold references into it.
const json& LeagueTable() {
  static const json table = GameTypeLeaguesTable();
  return table;
}

// A missing list gives one static empty array, so callers can loop without a check and the
// reference stays valid. Otherwise it points into `record`, which must outlive its use.
const json& ArrayIn(const json& record, const char* key) {
  static const json none = json::array();
  auto it = record.find(key);
  return it != record.end() && it->is_array() ? *it : none;
}

// Takes the first entry of the type, and in it the first limit that fits both rank group and inner
// tier. Without a match the league keeps a least score of 0 and no top score, and GamePoints then
// gives the most points for any score.
void ReadLimits(const json& table, int type, int rankGroup, int innerTier, League& league) {
  for (const json& perType : ArrayIn(table, "game_type_limits")) {
    if (!perType.is_object() || Whole(perType, "game_type") != type) continue;
    for (const json& limit : ArrayIn(perType, "limits")) {
      if (!limit.is_object() || Whole(limit, "for_rank_group") != rankGroup ||
          Whole(limit, "for_inner_tier") != innerTier)
        continue;
      league.minScore = Whole(limit, "min_required_score");
      league.topScore = Whole(limit, "max_score_for_legaue_point");
      return;
    }
    return;
  }
}

// Each league spans kLeaguePointsPerLeague points and the last has no upper end: with 25 leagues,
// a total of 24 spans or more stays at index 24. Negative points count as 0.
League LeagueFor(int64_t points, int type) {
  const json& table = LeagueTable();
  const json& leagues = ArrayIn(table, "all_leagues_info");
  League league;
  const int64_t count = leagues.empty() ? kDefaultLeagueCount : static_cast<int64_t>(leagues.size());
  league.index = static_cast<int>(std::min(std::max<int64_t>(points, 0) / wire::kLeaguePointsPerLeague, count - 1));
  // With no table there are no limits and no awards to read, so the place at the end of the count
  // is what marks the Master league.
  if (leagues.empty()) {
    league.master = league.index == count - 1;
    return league;
  }
  const json& entry = leagues[league.index];
  if (!entry.is_object()) return league;
  const int rankGroup = static_cast<int>(Whole(entry, "rank_group"));
  league.master = rankGroup == kMasterRankGroup;
  league.reachAward = ArrayIn(entry, "reach_award_currency_array");
  ReadLimits(table, type, rankGroup, static_cast<int>(Whole(entry, "inner_tier")), league);
  return league;
}

// With a least score of 100 and a top of 300, a score of 99 gives 0, 100 gives 5, 200 gives 13
// (12.5 rounded) and 300 or more gives 20. When the top is not above the least score the share
// stays 1, which also avoids a division by zero.
int GamePoints(const League& league, int64_t score) {
  if (score < league.minScore) return 0;
  double share = 1;
  if (league.topScore > league.minScore)
    share = std::min(1.0, static_cast<double>(score - league.minScore) / (league.topScore - league.minScore));
  return static_cast<int>(std::lround(kLeastGamePoints + (kMostGamePoints - kLeastGamePoints) * share));
}

// ---- the submission ----

struct SubmittedGame {
  int type = 0;
  int64_t score = 0;
  // Seconds as the client claims them; CheckPlay holds both against the server's clock.
  double playTime = 0, totalTime = 0;
  std::string sessionKey;
};

// One unreadable field refuses the whole form. The session key may still be empty here, because
// FindOpenGameSession finds nothing for an empty key.
std::optional<SubmittedGame> ReadGame(const GameClientForm& form) {
  std::optional<int> type = GameTypeText(form.Field(wire::kFieldGameType));
  std::optional<int64_t> score = WholeNumber<int64_t>(form.Field(wire::kFieldNewScore));
  std::optional<double> play = SecondsText(form.Field(wire::kFieldGamePlayTime));
  std::optional<double> total = SecondsText(form.Field(wire::kFieldGameTotalTime));
  if (!type || !score || *score < 0 || !play || !total) return std::nullopt;
  return SubmittedGame{*type, *score, *play, *total, form.Field(wire::kFieldGameTempRandomKey)};
}

// The session of the key when it is the caller's, of this type, unexpired
// and not taken before; the refusal otherwise.
std::optional<Refusal> FindUntakenSession(Records& doc, const std::string& userId, const SubmittedGame& game,
                                          int64_t nowMs, json*& session) {
  const Refusal invalid{403, wire::kCodeGameSessionInvalid, "the game session is not valid"};
  // Points into `doc`, so the caller may use it only within the same state change.
  session = FindOpenGameSession(doc, userId, game.sessionKey, nowMs);
  // A session opened for one game type cannot take the score of another, and the answer is the
  // same as for an unknown key.
  if (!session || GameSessionType(*session) != game.type) return invalid;
  auto used = session->find("used");
  if (used != session->end() && used->is_boolean() && used->get<bool>())
    return Refusal{409, wire::kCodeGameSessionUsed, "the game session was used"};
  return std::nullopt;
}

// The game fits the session: it was played within the time the server
// measured since the session opened, and scored no more than its type's
// rules allow in its play time.
std::optional<Refusal> CheckPlay(const SubmittedGame& game, int64_t openedMs, int64_t nowMs) {
  // A server clock that stepped back counts as no time passed, which leaves the slack alone.
  const double sessionSeconds = static_cast<double>(std::max<int64_t>(nowMs - openedMs, 0)) / 1000;
  // In a session opened 60 s ago both times may reach 65 s. With a total of 40 s, a play time of
  // 40.4 s passes and one of 40.6 s does not.
  if (game.playTime > game.totalTime + kPlayTimeSlackSeconds ||
      game.playTime > sessionSeconds + kSessionTimeSlackSeconds ||
      game.totalTime > sessionSeconds + kSessionTimeSlackSeconds)
    return Refusal{409, wire::kCodeGamePlayTimeMismatch, "the play time does not match the server time"};
  // Leans on the check above: the cap grows with the claimed play time, so that time must first be
  // bounded by the age of the session.
  if (game.score > MostGameScore(game.type, game.playTime))
    return Refusal{409, wire::kCodeGameScoreTooHigh, "the score is too high for the play time"};
  return std::nullopt;
}

// What one submission changed, filled along the way and read by the awards, the answer and the
// objectives. For a game that does not count, everything but the two reasons on the first line
// keeps its default.
struct GameResult {
  bool tooShort = false, scoreTooLow = false;
  bool newBest = false, newTodayBest = false, firstOfDay = false, newHighestLeague = false;
  int addedPoints = 0;
  json reachAward = json::array();
};

void AddLeaguePoints(json& entry, const SubmittedGame& game, GameResult& result) {
  const int64_t points = Whole(entry, "league_point");
  const int64_t earnedToday = Whole(entry, "earned_league_points_today");
  // CurrentEntry does not reset this value with the month, so a league climbed to again in a later
  // month is neither announced nor paid a second time.
  const int64_t highest = Whole(entry, "highest_league_point_reached");
  // The league held before the game sets the least score and the points, even when the game lifts
  // the player into the next one.
  const League league = LeagueFor(points, game.type);
  int64_t added = GamePoints(league, game.score);
  // With 8 points left for the day a game worth 13 adds 8, and with none left it adds 0. Points
  // won in the Master league are not cut, yet they still add to the day's sum.
  if (!league.master) added = std::clamp<int64_t>(wire::kDailyLeaguePointLimit - earnedToday, 0, added);
  if (added == 0) return;
  // -1 for a player who never had points, so that entering the lowest league, index 0, counts as
  // new and gives its award.
  const int reachedBefore = highest > 0 ? LeagueFor(highest, game.type).index : -1;
  const League now = LeagueFor(points + added, game.type);
  entry["league_point"] = points + added;
  entry["earned_league_points_today"] = earnedToday + added;
  entry["highest_league_point_reached"] = std::max(highest, points + added);
  result.addedPoints = static_cast<int>(added);
  result.newHighestLeague = now.index > reachedBefore;
  if (result.newHighestLeague) result.reachAward = now.reachAward;
}

// Text that does not parse counts as 0. A sum beyond the decimal's range leaves the total as it
// was, and the game still counts in the other fields.
std::string PlusScore(const std::string& total, int64_t score) {
  eng::Decimal sum = eng::Decimal::ParseAnyStyle(total).value_or(eng::Decimal());
  try {
    return (sum + eng::Decimal(score)).ToString();
  } catch (const std::overflow_error&) {
    return total;
  }
}

// A counted game: best scores, today's best on the server's day, league points.
void CountGame(json& entry, const SubmittedGame& game, const eng::DateTime& now, GameResult& result) {
  // Has to be read before the date is rewritten below; afterwards the entry would look fresh and
  // the day's first game would go unnoticed.
  const bool stale = TodayBestStale(entry, now);
  entry["total_score"] = PlusScore(Text(entry, "total_score"), game.score);
  entry["times_played"] = Whole(entry, "times_played") + 1;
  if (Whole(entry, "best_score") < game.score) {
    entry["best_score"] = game.score;
    result.newBest = true;
  }
  // On a stale date the stored value is another day's best, so the first counted game replaces it
  // even when lower: 900 yesterday and 300 now gives 300. On the same day an equal score is not a
  // new best.
  if (stale || Whole(entry, "today_best_score") < game.score) {
    entry["today_best_score"] = game.score;
    result.newTodayBest = true;
  }
  entry["date_as_today_for_scores"] = DayText(now);
  // Each type has its own entry and date, so a user can have one first game a day in each league
  // type; the other types have none.
  result.firstOfDay = stale && IsLeagueType(game.type);
  if (IsLeagueType(game.type)) AddLeaguePoints(entry, game, result);
}

// ---- awards ----

// The day's first game and a first reached league pay into the caller's app
// account; without one (no first call yet) nothing is paid or announced.
std::string PayAwards(Records& doc, const std::string& userId, const std::string& appId, const GameResult& result,
                      json& updated) {
  // Empty text means that no first-game cash was paid, and the answer passes it on as it is.
  if (appId.empty()) return {};
  json& account = AppAccountRecordIn(doc, userId, appId);
  if (!account.is_object()) return {};
  for (const json& award : result.reachAward)
    if (award.is_object())
      CreditCurrency(account, Text(award, "name"), eng::Decimal::ParseAnyStyle(Text(award, "count")).value_or(eng::Decimal()),
             updated);
  if (!result.firstOfDay) return {};
  CreditCurrency(account, "cash", eng::Decimal(kTodayFirstGameCashAmount), updated);
  return kTodayFirstGameCashAmount;
}

// The league numbers come from the entry as the submission leaves it. For a game that does not
// count, that is the stored entry with the day and month resets applied.
json SubmissionAnswer(const GameResult& result, const json& entry, int64_t counter, const std::string& cash,
                      json updated) {
  return {{"game_too_short", result.tooShort},
          {"score_too_low", result.scoreTooLow},
          {"new_best_score", result.newBest},
          {"new_today_best_score", result.newTodayBest},
          {"today_first_game_of_type", result.firstOfDay},
          {"a_new_highest_league_is_reached", result.newHighestLeague},
          {kCounterKey, counter},
          {"added_league_points", result.addedPoints},
          {"total_league_points", Whole(entry, "league_point")},
          {"earned_league_points_today", Whole(entry, "earned_league_points_today")},
          {"highest_league_point_reached", Whole(entry, "highest_league_point_reached")},
          {"today_first_game_cash_amount", cash},
          {"updated_currency_info", std::move(updated)}};
}

// What a counted game gives the objectives.
std::vector<ObjectiveProgress> GameProgress(const SubmittedGame& game, const GameResult& result) {
  namespace o = protocol::daily_objectives;
  // The league amount is what was really added after the daily limit, so it can be 0, as it is for
  // a type without leagues.
  return {{.objective_type = o::kTypePlayGames},
          {.objective_type = o::kTypePlayGamesOfType, .secondary_type = game.type},
          {.objective_type = o::kTypeScoreInType, .secondary_type = game.type, .amount = game.score},
          {.objective_type = o::kTypeBestScoreInType, .secondary_type = game.type, .amount = game.score, .best = true},
          {.objective_type = o::kTypeEarnLeaguePoints, .amount = result.addedPoints}};
}

// Holds either a refusal or an answer; the refusal also decides whether SubmitScore keeps the
// change.
struct Submission {
  std::optional<Refusal> refusal;
  json answer;
};

// Both refusals come before the first write. Past them the session is spent, even when the game
// proves too short or its score too low to count.
Submission ApplySubmission(Records& doc, const RoadCaller& caller, const std::string& appId, const SubmittedGame& game,
                           int64_t nowMs) {
  json* session = nullptr;
  if (auto refused = FindUntakenSession(doc, caller.user_id, game, nowMs, session)) return {refused, {}};
  // A refused game leaves its session to a submission that fits it.
  if (auto refused = CheckPlay(game, Whole(*session, "opened_ms"), nowMs)) return {refused, {}};
  (*session)["used"] = true;

  const eng::DateTime now = Now(nowMs);
  json& scores = doc.At(kRoot, kScores, caller.user_id);
  if (!scores.is_object()) scores = json::object();
  json entry = CurrentEntry(&scores, caller.user_id, game.type, now);
  GameResult result;
  // The limits themselves count: a game at exactly the least time and the least score is neither
  // too short nor too low.
  result.tooShort = game.playTime < wire::kMinCountedPlayTimeSeconds;
  result.scoreTooLow = game.score < wire::kMinCountedScore;
  int64_t counter = Whole(scores, kCounterKey);
  json updated = json::array();
  std::string cash;
  const bool counted = !result.tooShort && !result.scoreTooLow;
  if (counted) {
    CountGame(entry, game, now, result);
    scores[kEntriesKey][std::to_string(game.type)] = entry;
    // One counter for all types of the user; it rises by one with each counted game, and an
    // uncounted game answers with the old number.
    scores[kCounterKey] = ++counter;
    cash = PayAwards(doc, caller.user_id, appId, result, updated);
  }
  json answer = SubmissionAnswer(result, entry, counter, cash, std::move(updated));
  // Called for an uncounted game as well, then with no progress, and placed last because it takes
  // the finished answer as an argument.
  AdvanceDailyObjectives(doc, caller.user_id, nowMs, counted ? GameProgress(game, result) : std::vector<ObjectiveProgress>{},
                         answer);
  return {std::nullopt, std::move(answer)};
}


// Opening the form records its counter in an update of its own, before the score is judged, so a
// refused game can be sent again only in a form with a new counter.
Reply SubmitScore(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  OpenedGameClientForm opened = OpenGameClientForm(state, request, caller, nowMs);
  if (!opened.form) return opened.refusal;
  std::optional<SubmittedGame> game = ReadGame(*opened.form);
  if (!game) return ErrorAnswer(400, wire::kCodeInvalidGameForm, "the game form is not valid");
  const std::string appId = request.Field(protocol::kFieldAppId);
  Submission done;
  // A refusal writes nothing.
  bool kept = state.Change([&](Records& doc) {
    done = ApplySubmission(doc, caller, appId, *game, nowMs);
    return !done.refusal;
  });
  // Asked before `kept`, because a refused submission tells the state not to keep the change, and
  // `kept` alone would not tell that from a failed write.
  if (done.refusal) return ErrorAnswer(*done.refusal);
  if (!kept) return NotKeptAnswer();
  return JsonReply(done.answer);
}

// ---- the session and the fetch ----

// Drops expired sessions and, past the cap, the oldest.
void PruneSessions(json& sessions, int64_t nowMs) {
  // Used sessions stay until they expire and count towards the cap, which lets a second submission
  // be answered as used and not as unknown.
  std::vector<std::pair<int64_t, std::string>> kept;
  for (auto it = sessions.begin(); it != sessions.end(); ++it) {
    const int64_t opened = it->is_object() ? Whole(*it, "opened_ms") : 0;
    // An age equal to the lifetime still passes, as in FindOpenGameSession. A record that is not
    // an object gets time 0 and drops out by its age.
    if (nowMs - opened <= kGameSessionLifetimeMs) kept.emplace_back(opened, it.key());
  }
  // Pairs sort by opening time first, so the oldest stand in front: with 33 left, the first one
  // goes.
  std::sort(kept.begin(), kept.end());
  if (kept.size() > kMaxSessionsPerUser) kept.erase(kept.begin(), kept.end() - kMaxSessionsPerUser);
  json pruned = json::object();
  for (const auto& [opened, key] : kept) pruned[key] = sessions[key];
  sessions = std::move(pruned);
}

Reply OpenSession(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  OpenedGameClientForm opened = OpenGameClientForm(state, request, caller, nowMs);
  if (!opened.form) return opened.refusal;
  std::optional<int> type = GameTypeText(opened.form->Field(wire::kFieldGameType));
  if (!type) return ErrorAnswer(400, wire::kCodeInvalidGameForm, "the game form is not valid");
  const std::string key = RandomHex(kSessionKeyPrefix, kSessionKeyBytes);
  const std::string digest = Digest(key);
  bool kept = state.Update([&](Records& doc) {
    json& sessions = doc.At(kRoot, kSessions, caller.user_id);
    if (!sessions.is_object()) sessions = json::object();
    // Stored under the digest, so FindOpenGameSession must hash the key a client sends in the same
    // way.
    sessions[digest] = {{"game_type", *type}, {"opened_ms", nowMs}, {"used", false}};
    // Pruned after the insert, so that the cap holds with the new session included.
    PruneSessions(sessions, nowMs);
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply({{wire::kFieldGameTempRandomKey, key}});
}

// Lists each game type in order, with a default entry for one not played yet. It writes nothing,
// as the resets are made on copies.
Reply UserScores(const State& state, const RoadCaller& caller, int64_t nowMs) {
  const eng::DateTime now = Now(nowMs);
  json answer;
  state.Read([&](const Records& doc) {
    const json* scores = FindScores(doc, caller.user_id);
    json entries = json::array();
    for (int type = 0; type < wire::kGameTypeCount; ++type)
      entries.push_back(CurrentEntry(scores, caller.user_id, type, now));
    answer = {{"user_game_scores_info", std::move(entries)}, {kCounterKey, scores ? Whole(*scores, kCounterKey) : 0}};
  });
  return JsonReply(answer);
}

}  // namespace

// Carries the same counter as the scores answer. The wipe time is worked out and not stored: on 17
// May it is 1 May 00:00 UTC, and league points from before that month read as 0.
void AddGameScoreFieldsToAppUser(const Records& doc, const std::string& userId, int64_t nowMs, json& appUser) {
  const json* scores = FindScores(doc, userId);
  const eng::DateTime now = Now(nowMs);
  json& user = appUser["pellowvarne_user"];
  user[kCounterKey] = scores ? Whole(*scores, kCounterKey) : 0;
  user["last_time_monthly_leagues_wiped"] =
      eng::DateTime(now.Year(), now.Month(), 1, 0, 0, 0, eng::DateTime::Kind::Utc).ToIso8601();
}

// ---- Continue with gems (game_continue_routes.cpp) ----
json* FindOpenGameSession(Records& doc, const std::string& userId, const std::string& sessionKey, int64_t nowMs) {
  if (sessionKey.empty()) return nullptr;
  // Looks with Find first, since At would create an empty record for a user who has none.
  const json* found = doc.Find(kRoot, kSessions, userId);
  if (!found || !found->is_object()) return nullptr;
  json& mine = doc.At(kRoot, kSessions, userId);
  auto it = mine.find(Digest(sessionKey));
  if (it == mine.end() || !it->is_object() || nowMs - Whole(*it, "opened_ms") > kGameSessionLifetimeMs) return nullptr;
  // A used session is returned too: FindUntakenSession reads the flag itself, while PayContinue
  // takes a session whether used or not.
  return &*it;
}

// -1 is no game type, so a record without a usable type fails the comparison in
// FindUntakenSession.
int GameSessionType(const json& session) {
  auto it = session.find("game_type");
  return it != session.end() && it->is_number_integer() ? it->get<int>() : -1;
}
// ---- end of Continue with gems ----

void RegisterGameSessionRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, GameSessionRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  // The three handlers share this one clock function; they hold the state by reference, so it must
  // outlive them.
  auto nowMs = std::make_shared<const std::function<int64_t()>>(std::move(options.nowMs));
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kGameTypeSessionPath, [&state, nowMs](const Request& r, const RoadCaller& c) {
    return OpenSession(state, r, c, (*nowMs)());
  });
  AddSignedInAppRoute(server, gate, wire::kSubmitNewGameScorePath, [&state, nowMs](const Request& r, const RoadCaller& c) {
    return SubmitScore(state, r, c, (*nowMs)());
  });
  AddSignedInAppRoute(server, gate, wire::kUserGameTypeScoresInfoPath,
                      [&state, nowMs](const Request&, const RoadCaller& c) { return UserScores(state, c, (*nowMs)()); });
}

}  // namespace sheep::server

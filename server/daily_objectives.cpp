/*
 * Creates, renews and advances each user's objectives record. SettledObjectivesIn is the way in
 * for AdvanceDailyObjectives and for the objectives' routes: it creates the record if needed and
 * lets RenewWhenDue replace a daily or weekly set whose time is up. AdvanceDailyObjectives then
 * matches an action's progress against the list through Raise and reports what moved. The counter
 * in the record goes up with each renewal and with each advance that changed a score.
 */
#include "server/daily_objectives.h"

#include <algorithm>
#include <optional>

#include "engine/base/date_time.h"
#include "protocol/daily_objectives.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::daily_objectives;

constexpr const char* kRoot = "daily_objectives";
constexpr const char* kUsers = "users";
// daily_objective_routes.cpp spells counter, objectives and all_done_rewarded as literals, so
// these keys have to change in both places.
constexpr const char* kCounter = "counter";
constexpr const char* kNextId = "next_id";
constexpr const char* kDailyRefreshed = "daily_refreshed";
constexpr const char* kWeeklyRefreshed = "weekly_refreshed";
constexpr const char* kAllDoneRewarded = "all_done_rewarded";
constexpr const char* kObjectives = "objectives";
constexpr int64_t kDayMs = 86'400'000;
constexpr int kGameTypes = 5;  // Count .. HowMany

struct Pick {
  int type;
  int secondary;
  int64_t target;
};

int64_t Whole(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

std::string Text(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string Iso(int64_t ms) { return eng::DateTime::FromUnixMs(ms).ToIso8601(); }

// Gives no value for empty or unreadable text, which RenewWhenDue takes as due now. The stored
// time counts as UTC whatever kind the parser gave it.
std::optional<int64_t> MsOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::optional<eng::DateTime> t = eng::DateTime::ParseIso8601(text);
  if (!t) return std::nullopt;
  return t->WithKind(eng::DateTime::Kind::Utc).ToUnixMs();
}

// The day's set: games of any kind and of the day's game type, trash, and one
// of the farm's and the market's actions in turn.
std::vector<Pick> DailyPicks(int64_t dayIndex) {
  constexpr int kFarmActions[] = {wire::kTypeBuyOrUpgradeBuilding, wire::kTypeChangeBuildingSkin,
                                  wire::kTypeChangeDecorationSkin, wire::kTypeBuyCertificateStar,
                                  wire::kTypeBuyMarketOffer,       wire::kTypeChangeSheepSkin};
  // Day 20000 gives game type 0 (20000 % 5) and the action at index 2 (20000 % 6), the decoration
  // skin. The pair repeats after 30 days.
  return {{wire::kTypePlayGames, 0, 5},
          {wire::kTypePlayGamesOfType, static_cast<int>(dayIndex % kGameTypes), 3},
          {wire::kTypeClearTrash, 0, 2},
          {kFarmActions[dayIndex % std::size(kFarmActions)], 0, 1}};
}

std::vector<Pick> WeeklyPicks(int64_t weekIndex) {
  return {{wire::kTypeScoreInType, static_cast<int>(weekIndex % kGameTypes), 2000},
          {wire::kTypeBuyOrUpgradeBuilding, 0, 5},
          {wire::kTypeEarnLeaguePoints, 0, 100}};
}

// Drops the category's old set, collected or not, keeps the other objectives and appends the new
// ones. Ids go on from next_id, so none is given twice: a new record gets 1 to 4 for the daily set
// and 5 to 7 for the weekly one, and its counter ends at 2.
void Renew(json& record, int category, const std::vector<Pick>& picks, int days, int64_t nowMs) {
  json kept = json::array();
  for (const json& o : record[kObjectives])
    if (Whole(o, "time_category") != category) kept.push_back(o);
  for (const Pick& p : picks) {
    const int64_t id = Whole(record, kNextId) + 1;
    record[kNextId] = id;
    kept.push_back({{"objective_id", id},
                    {"objective_type", p.type},
                    {"secondary_type", p.secondary},
                    {"time_category", category},
                    {"given_days_to_complete", days},
                    {"current_score", 0},
                    {"target_score", p.target},
                    {"start_date", Iso(nowMs)},
                    {"collected", false}});
  }
  record[kObjectives] = std::move(kept);
  record[kCounter] = Whole(record, kCounter) + 1;
}

void RenewWhenDue(json& record, int64_t nowMs) {
  const std::optional<int64_t> daily = MsOf(Text(record, kDailyRefreshed));
  // A renewal on the 5th at 10:00 lasts until the 6th at 00:00; one at 13:00 counts as the 6th and
  // lasts until the 7th at 00:00.
  if (!daily || nowMs >= NoonBoundaryMs(*daily) + kDayMs) {
    Renew(record, wire::kDaily, DailyPicks(NoonBoundaryMs(nowMs) / kDayMs), 1, nowMs);
    record[kDailyRefreshed] = Iso(nowMs);
  }
  const std::optional<int64_t> weekly = MsOf(Text(record, kWeeklyRefreshed));
  if (!weekly || nowMs >= NextWeekStartMs(NoonBoundaryMs(*weekly))) {
    const int64_t start = NoonBoundaryMs(nowMs);
    // Renewed on a Friday at 10:00, start is Friday 00:00 and days is 3; on a Sunday at 13:00,
    // start is already Monday 00:00 and days is 7.
    const int days = static_cast<int>((NextWeekStartMs(start) - start) / kDayMs);
    // Counted in days since 1970, each Monday is 4 past a multiple of 7, so the division drops the
    // same rest every time and the index rises by one per week.
    Renew(record, wire::kWeekly, WeeklyPicks(NextWeekStartMs(start) / (7 * kDayMs)), days, nowMs);
    record[kWeeklyRefreshed] = Iso(nowMs);
  }
}

json RewardList(const char* name, const char* count) { return json::array({{{"name", name}, {"count", count}}}); }

// Raises one objective; true when it changed.
bool Raise(json& o, const ObjectiveProgress& p) {
  if (Whole(o, "objective_type") != p.objective_type || o.value("collected", false)) return false;
  if (p.secondary_type != ObjectiveProgress::kAnySecondary && Whole(o, "secondary_type") != p.secondary_type)
    return false;
  const int64_t current = Whole(o, "current_score");
  const int64_t target = Whole(o, "target_score");
  if (current >= target || p.amount <= 0) return false;
  // At 1500 of 2000, an amount of 700 gives 2000, capped from 2200; with best it gives max(1500,
  // 700) = 1500, which is no change.
  const int64_t raised = std::min(target, p.best ? std::max(current, p.amount) : current + p.amount);
  if (raised == current) return false;
  o["current_score"] = raised;
  return true;
}

}  // namespace

int64_t NoonBoundaryMs(int64_t ms) {
  const int64_t day = (ms / kDayMs) * kDayMs;
  return ms - day < kDayMs / 2 ? day : day + kDayMs;
}

int64_t NextWeekStartMs(int64_t ms) {
  const eng::DateTime d = eng::DateTime::FromUnixMs(ms);
  // Sunday is day 0: it gives 8 % 7 = 1 day, and Saturday gives 2. Monday gives 0, which becomes 7
  // so that the result lies after the day of ms.
  int days = (8 - d.DayOfWeek()) % 7;
  if (days == 0) days = 7;
  return d.Date().WithKind(eng::DateTime::Kind::Utc).ToUnixMs() + days * kDayMs;
}

json& SettledObjectivesIn(Records& doc, const std::string& userId, int64_t nowMs) {
  json& record = doc.At(kRoot, kUsers, userId);
  // The new record has no refresh dates, so RenewWhenDue finds both sets due and fills it at once.
  if (!record.is_object()) record = {{kCounter, 0}, {kNextId, 0}, {kObjectives, json::array()}};
  if (!record[kObjectives].is_array()) record[kObjectives] = json::array();
  RenewWhenDue(record, nowMs);
  return record;
}

json RewardsOf(int time_category) {
  if (time_category == wire::kDaily) return RewardList("cash", "100");
  if (time_category == wire::kWeekly) return RewardList("gem", "5");
  return json::array();
}

json AllDoneRewards() { return RewardList("gem", "3"); }

json ObjectivesListAnswer(const json& record) {
  return {{wire::kStateSaveCounterKey, Whole(record, kCounter)},
          {wire::kListKey, record.value(kObjectives, json::array())},
          {wire::kPerDailyRewardsKey, RewardsOf(wire::kDaily)},
          {wire::kPerWeeklyRewardsKey, RewardsOf(wire::kWeekly)},
          {wire::kAllDoneRewardsKey, AllDoneRewards()}};
}

void AdvanceDailyObjectives(Records& doc, const std::string& userId, int64_t nowMs,
                            const std::vector<ObjectiveProgress>& progress, json& answer) {
  json& record = SettledObjectivesIn(doc, userId, nowMs);
  json updated = json::array();
  for (json& o : record[kObjectives]) {
    bool raised = false;
    // Raise has to stand left of ||, or the first success would skip the remaining progress
    // entries.
    for (const ObjectiveProgress& p : progress) raised = Raise(o, p) || raised;
    if (raised)
      updated.push_back({{"objective_id", Whole(o, "objective_id")}, {"current_score", Whole(o, "current_score")}});
  }
  if (!updated.empty()) record[kCounter] = Whole(record, kCounter) + 1;
  answer[wire::kStateSaveCounterKey] = Whole(record, kCounter);
  answer[wire::kUpdatedObjectivesKey] = std::move(updated);
}

void AddDailyObjectivesFieldsToAppUser(const Records& doc, const std::string& userId, json& appUser) {
  // The const doc allows no renewal here, so the stored values go out even when one is due.
  const json* record = doc.Find(kRoot, kUsers, userId);
  if (!record || !record->is_object()) return;
  json& user = appUser["pellowvarne_user"];
  user[wire::kStateSaveCounterKey] = Whole(*record, kCounter);
  user[wire::kRefreshedKey] = Text(*record, kDailyRefreshed);
  user[wire::kAllDoneRewardedKey] = Text(*record, kAllDoneRewarded);
}

}  // namespace sheep::server

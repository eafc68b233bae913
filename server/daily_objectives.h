#pragma once
// Each user's daily and weekly objectives, kept at the server: the list with
// start dates and days to complete, renewed on the server clock (the daily
// ones at the midnight after the noon-rounded day of their last renewal, the
// weekly ones at the next Monday after it), raised by the actions other
// routes handle, and their rewards. One record per user:
//   ("daily_objectives", "users", userId) = {counter, next_id, daily_refreshed,
//   weekly_refreshed, all_done_rewarded, objectives: [DailyObjectivesListObject]}
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/state.h"

namespace sheep::server {

// One action's worth of progress: objectives of `objective_type` (and of
// `secondary_type`, unless it is kAnySecondary) gain `amount`, or with `best`
// keep the highest amount seen.
struct ObjectiveProgress {
  static constexpr int kAnySecondary = -1;
  int objective_type = 0;
  int secondary_type = kAnySecondary;
  int64_t amount = 1;
  bool best = false;
};

// Within the change of the route that made the progress: renews the user's
// objectives when due, raises those that match and are neither finished nor
// collected, and writes the objectives' counter and the raised objectives
// into the route's answer. Routes that made no progress pass an empty list
// and still answer the counter.
void AdvanceDailyObjectives(Records& doc, const std::string& userId, int64_t nowMs,
                            const std::vector<ObjectiveProgress>& progress, nlohmann::json& answer);

// Within a change: the user's record, made and renewed as due.
nlohmann::json& SettledObjectivesIn(Records& doc, const std::string& userId, int64_t nowMs);
// The list reply (DailyObjectivesListResult) of a settled record.
nlohmann::json ObjectivesListAnswer(const nlohmann::json& record);
// What one collected objective of a time category pays, and the all-done reward.
nlohmann::json RewardsOf(int time_category);
nlohmann::json AllDoneRewards();

// The counter and the two server dates into the app-user record's
// pellowvarne_user; nothing before the user's first objectives.
void AddDailyObjectivesFieldsToAppUser(const Records& doc, const std::string& userId, nlohmann::json& appUser);

// 00:00 of the day, or of the next day from 12:00 on.
int64_t NoonBoundaryMs(int64_t ms);
// The next Monday 00:00 strictly after the day of `ms`.
int64_t NextWeekStartMs(int64_t ms);

}  // namespace sheep::server

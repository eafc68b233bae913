#pragma once
// The objective progress that many app-server replies carry beside their own
// fields; DailyObjectivesManagerScript::ApplyUpdatedDailyObjectives takes it in.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/json_fields.h"

namespace sheep {

class AppCallResult;

struct UpdatedDailyObjectivesResult_UpdatedDailyObjective {
  int objective_id = 0;
  int64_t current_score = 0;  // the new progress, not an increment
};
ENG_JSON_FIELDS(UpdatedDailyObjectivesResult_UpdatedDailyObjective, objective_id, current_score)

struct UpdatedDailyObjectivesResult {
  int daily_objectives_state_save_counter = 0;
  std::vector<UpdatedDailyObjectivesResult_UpdatedDailyObjective> updated_daily_objectives;
  // Not read from JSON: whether the reply named the counter at all. A reply
  // without it must not set the kept counters to 0.
  bool counter_given = true;
};
ENG_JSON_FIELDS(UpdatedDailyObjectivesResult, daily_objectives_state_save_counter, updated_daily_objectives)

// The reply's objective fields; none when it carries neither of them (or no body).
std::optional<UpdatedDailyObjectivesResult> ReadUpdatedDailyObjectives(const AppCallResult& reply);

}  // namespace sheep

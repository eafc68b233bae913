#pragma once
// The objective updates that many app-server answers carry, and how the
// client takes them in.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/json_fields.h"

namespace sheep {

class MainScript;

struct UpdatedDailyObjectivesResult_UpdatedDailyObjective {
  int objective_id = 0;
  int64_t current_score = 0;
};
ENG_JSON_FIELDS(UpdatedDailyObjectivesResult_UpdatedDailyObjective, objective_id, current_score)

struct UpdatedDailyObjectivesResult {
  int daily_objectives_state_save_counter = 0;
  std::vector<UpdatedDailyObjectivesResult_UpdatedDailyObjective> updated_daily_objectives;
};
ENG_JSON_FIELDS(UpdatedDailyObjectivesResult, daily_objectives_state_save_counter, updated_daily_objectives)

// Stores the server's objectives counter in the saved objectives list and in
// the app-user record. No updates: nothing changes.
void ApplyUpdatedDailyObjectives(MainScript& hub, const std::optional<UpdatedDailyObjectivesResult>& updates);

}  // namespace sheep

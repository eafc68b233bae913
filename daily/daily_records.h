#pragma once
// Daily question and objectives records that the player data holds; the
// question records are kept whole as JSON until they get their own fields.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/json_fields.h"

namespace sheep {

using DailyQuestionAnswerObject = eng::json::Json;
using GlobalDailyAnswersCallResult = eng::json::Json;

// ---- daily and weekly objectives ---------------------------------------------

struct DailyObjectivesListObject {
  int objective_id = 0;
  int objective_type = 0;
  int secondary_type = 0;
  int time_category = 0;  // 0 daily, 1 weekly; any other value is in neither list
  int given_days_to_complete = 0;
  int64_t current_score = 0;
  int64_t target_score = 0;
  std::string start_date;
  bool collected = false;
};
ENG_JSON_FIELDS(DailyObjectivesListObject, objective_id, objective_type, secondary_type, time_category,
                given_days_to_complete, current_score, target_score, start_date, collected)

struct DailyObjectivesListResult_RewardInfo {
  std::string name;   // currency key
  std::string count;  // decimal text
};
ENG_JSON_FIELDS(DailyObjectivesListResult_RewardInfo, name, count)

struct DailyObjectivesListResult {
  int daily_objectives_state_save_counter = 0;
  std::vector<DailyObjectivesListObject> daily_objectives_list;
  std::vector<DailyObjectivesListResult_RewardInfo> per_daily_objective_rewards;
  std::vector<DailyObjectivesListResult_RewardInfo> per_weekly_objective_rewards;
  std::vector<DailyObjectivesListResult_RewardInfo> all_daily_objectives_completed_rewards;
};
ENG_JSON_FIELDS(DailyObjectivesListResult, daily_objectives_state_save_counter, daily_objectives_list,
                per_daily_objective_rewards, per_weekly_objective_rewards, all_daily_objectives_completed_rewards)

// ---- end of daily and weekly objectives ---------------------------------------

}  // namespace sheep

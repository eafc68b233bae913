#include "daily/updated_daily_objectives.h"

#include "core/main_script.h"

namespace sheep {

void ApplyUpdatedDailyObjectives(MainScript& hub, const std::optional<UpdatedDailyObjectivesResult>& updates) {
  if (!updates) return;
  PlayerData& data = hub.GetPlayerData();
  const int counter = updates->daily_objectives_state_save_counter;
  if (data.appUser) data.appUser->pellowvarne_user.daily_objectives_state_save_counter = counter;
  if (data.user_daily_objectives_list_result && data.user_daily_objectives_list_result->is_object())
    (*data.user_daily_objectives_list_result)["daily_objectives_state_save_counter"] = counter;
  // OBJECTIVES LIST: set current_score of each listed objective (a missing id
  // re-fetches the list) and redraw the objectives, once the list has its records.
}

}  // namespace sheep

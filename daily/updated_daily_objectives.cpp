/*
 * Takes objective progress out of an app-server reply and merges it into the player data.
 * ReadUpdatedDailyObjectives decides whether the reply has such fields, and its result, empty or
 * not, can go straight to ApplyUpdatedDailyObjectives. That writes the counters first and the
 * scores next, then ends either in a full fetch or in a state check and a redraw.
 */
#include "daily/updated_daily_objectives.h"

#include "core/app_call.h"
#include "core/main_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "protocol/daily_objectives.h"

namespace sheep {

namespace wire = protocol::daily_objectives;

std::optional<UpdatedDailyObjectivesResult> ReadUpdatedDailyObjectives(const AppCallResult& reply) {
  const eng::json::Json* doc = reply.Doc();
  if (!doc) return std::nullopt;
  const bool counter = doc->contains(wire::kStateSaveCounterKey);
  if (!counter && !doc->contains(wire::kUpdatedObjectivesKey)) return std::nullopt;
  std::optional<UpdatedDailyObjectivesResult> update = reply.Read<UpdatedDailyObjectivesResult>();
  // JSON never sets counter_given and its default is true, so a reply with only the objectives key
  // must get false here.
  if (update) update->counter_given = counter;
  return update;
}

void DailyObjectivesManagerScript::ApplyUpdatedDailyObjectives(
    const std::optional<UpdatedDailyObjectivesResult>& update) {
  if (!update || !mainscript) return;
  PlayerData& data = mainscript->GetPlayerData();
  std::optional<DailyObjectivesListResult>& kept = data.user_daily_objectives_list_result;
  if (update->counter_given) {
    if (kept) kept->daily_objectives_state_save_counter = update->daily_objectives_state_save_counter;
    if (data.appUser)
      data.appUser->pellowvarne_user.daily_objectives_state_save_counter = update->daily_objectives_state_save_counter;
  }
  bool missing = false;
  // With ids 3 and 9 sent and only 3 kept, 3 still takes its new score and 9 causes the fetch.
  for (const UpdatedDailyObjectivesResult_UpdatedDailyObjective& entry : update->updated_daily_objectives) {
    if (DailyObjectivesListObject* objective = FindKept(entry.objective_id))
      objective->current_score = entry.current_score;
    else
      missing = true;
  }
  // Without a kept list every entry is missing: the fetch brings the list.
  if (missing) {
    FetchUserDailyObjectivesListFromServer();
    return;
  }
  CheckIfSavedDailyObjectivesStateSameAsServer();
  DrawDailyObjectives();
}

}  // namespace sheep

// Collecting one finished objective's reward and the all-done reward of the
// day: credited and drawn at once, confirmed by the server, undone when the
// server does not confirm.
#include <string>

#include "core/app_call.h"
#include "core/main_script.h"
#include "core/returned_updated_currency_info.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "protocol/daily_objectives.h"

namespace sheep {

namespace {

namespace wire = protocol::daily_objectives;

constexpr ModularApiCallOptions kCollectOptions{.show_internal_and_request_errors = true,
                                                .wait_if_no_user_data = true};
// The balances come from the reply without a second spread effect; a call
// that is not confirmed brings back the account's records.
constexpr CallPolicy kCollectPolicy{.apply_currencies = true,
                                    .repair = CallRepair::OnErrorAnswer,
                                    .repair_without_answer = true};

// The result points into the list that is passed in, so it is valid only as long as that list
// stays in place. Null means a category with no per-objective reward, and the caller then credits
// nothing.
const std::vector<DailyObjectivesListResult_RewardInfo>* RewardsOf(const DailyObjectivesListResult& list,
                                                                   int time_category) {
  if (time_category == wire::kDaily) return &list.per_daily_objective_rewards;
  if (time_category == wire::kWeekly) return &list.per_weekly_objective_rewards;
  return nullptr;
}

}  // namespace

void DailyObjectivesManagerScript::CollectFinishedDailyObjectiveReward(int objective_id, int time_category) {
  StartRoutine(CollectRoutine(objective_id, time_category), "CollectFinishedDailyObjectiveReward");
}

void DailyObjectivesManagerScript::CollectFinishedAllObjectivesReward() {
  StartRoutine(CollectAllDoneRoutine(), "CollectFinishedAllObjectivesReward");
}

// The reward shows before the server is asked: credit, mark, counter and draw all happen ahead of
// the co_await. What follows the wait either adopts the server's counter or reverses those same
// steps.
eng::Task<> DailyObjectivesManagerScript::CollectRoutine(int objective_id, int time_category) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  // A missing hub also leaves account null, so the test stops there and hub is never dereferenced
  // while null.
  if (!account || !hub->GetPlayerData().user_daily_objectives_list_result) co_return;
  // This reference serves only the steps before the wait. A fetch that ends meanwhile assigns a
  // new list, so the later code looks everything up again.
  DailyObjectivesListResult& kept = *hub->GetPlayerData().user_daily_objectives_list_result;
  const auto* ofCategory = RewardsOf(kept, time_category);
  // The rewards are copied so that the amount taken back after a refusal equals the amount
  // credited here, even if the kept list has changed by then.
  std::vector<DailyObjectivesListResult_RewardInfo> rewards;
  if (ofCategory) rewards = *ofCategory;
  CreditLocally(rewards, false);
  // With the mark set, the draw below hides the collect button, so the row does not offer the same
  // reward again during the wait.
  if (DailyObjectivesListObject* objective = FindKept(objective_id)) objective->collected = true;
  // The kept counter runs ahead of the account's until the reply. If both were 4, this makes 5; a
  // reply of 5 makes them equal again, while a reply of 6 tells the closing check that the list is
  // out of date.
  kept.daily_objectives_state_save_counter += 1;
  DrawDailyObjectives();

  FormFields form;
  form[wire::kFieldObjectiveId] = std::to_string(objective_id);
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kCollectPath,
                                              std::move(form), kCollectOptions, kCollectPolicy);
  // The hub can go away during the wait, so the pointer from before it is not reused.
  hub = mainscript.get();
  if (!hub) co_return;
  PlayerData& data = hub->GetPlayerData();
  if (!r.ok()) {
    // The credit, the mark and the counter go back; the account repair that
    // the policy started brings the server's balances after that.
    CreditLocally(rewards, true);
    // The objective is searched again by id, because a pointer taken before the wait would dangle
    // if the list had been replaced.
    if (DailyObjectivesListObject* objective = FindKept(objective_id)) objective->collected = false;
    // The counter is stepped back rather than restored from a saved value. Two collects that
    // overlap take 4 to 6, and one refusal brings it to 5, which keeps the other's step.
    if (data.user_daily_objectives_list_result)
      data.user_daily_objectives_list_result->daily_objectives_state_save_counter -= 1;
    DrawDailyObjectives();
    co_return;
  }
  // If the counter is absent or not a whole number, the account keeps its old value. Where the two
  // counters matched before the collect, they now differ and the check below asks for a new list.
  if (std::optional<std::string> counter = r.Value(wire::kStateSaveCounterKey))
    if (std::optional<int> value = ParseWholeNumber(*counter); value && data.appUser)
      data.appUser->pellowvarne_user.daily_objectives_state_save_counter = *value;
  hub->RequestSave();
  CheckIfSavedDailyObjectivesStateSameAsServer();
}

// This follows the pattern of CollectRoutine, but what records the claim is a date on the account.
// No objective is marked and the state counter is not touched.
eng::Task<> DailyObjectivesManagerScript::CollectAllDoneRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account || !hub->GetPlayerData().user_daily_objectives_list_result) co_return;
  PlayerData& data = hub->GetPlayerData();
  // This is a copy and not a reference, since it is needed again after the wait.
  const std::vector<DailyObjectivesListResult_RewardInfo> rewards =
      data.user_daily_objectives_list_result->all_daily_objectives_completed_rewards;
  std::string previousDay;
  CreditLocally(rewards, false);
  if (data.appUser) {
    // The earlier date is saved before it is overwritten, so that a refusal can put back exactly
    // what was there.
    previousDay = data.appUser->pellowvarne_user.last_time_all_daily_objectives_done_rewarded;
    data.appUser->pellowvarne_user.last_time_all_daily_objectives_done_rewarded =
        hub->GetServerCorrectedNow().Date().ToIso8601();
  }
  DrawDailyObjectives();

  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                              wire::kCollectAllDonePath, {}, kCollectOptions, kCollectPolicy);
  hub = mainscript.get();
  if (!hub) co_return;
  if (!r.ok()) {
    // As with one objective: the credit and the day go back, the button returns.
    CreditLocally(rewards, true);
    // The account is looked up afresh here, as the user record may have changed or gone during the
    // wait.
    if (PlayerData& now = hub->GetPlayerData(); now.appUser)
      now.appUser->pellowvarne_user.last_time_all_daily_objectives_done_rewarded = previousDay;
  }
  // Both outcomes reach these two calls, so the confirmed date or the restored one is saved and
  // drawn.
  hub->RequestSave();
  DrawDailyObjectives();
}

}  // namespace sheep

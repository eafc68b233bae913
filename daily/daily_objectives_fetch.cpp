// When the kept objectives list is stale, and its fetch.
#include "core/app_call.h"
#include "core/main_script.h"
#include "core/user_base_functions_script.h"
#include "daily/daily_objectives_manager_script.h"
#include "engine/runtime/engine.h"
#include "protocol/daily_objectives.h"

namespace sheep {

namespace {

namespace wire = protocol::daily_objectives;

// A list request made while another is already waiting for the user data is rejected, and
// FetchRoutine recognizes that answer and leaves quietly.
constexpr ModularApiCallOptions kListOptions{.wait_if_no_user_data = true,
                                             .auto_reject_if_already_waiting_user_data = true};

bool SameDay(eng::DateTime a, eng::DateTime b) { return a.Year() == b.Year() && a.Date() == b.Date(); }

}  // namespace

// The list is fetched again when the account or the list is missing, when the two state counters
// differ, when no renewal day can be read, or when that day has passed.
void DailyObjectivesManagerScript::CheckIfSavedDailyObjectivesStateSameAsServer() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  PlayerData& data = hub->GetPlayerData();
  const eng::DateTime refreshDay = RefreshDay();
  const std::optional<DailyObjectivesListResult>& kept = data.user_daily_objectives_list_result;
  if (!data.appUser || !kept ||
      kept->daily_objectives_state_save_counter != data.appUser->pellowvarne_user.daily_objectives_state_save_counter ||
      refreshDay == eng::DateTime::Min()) {
    FetchUserDailyObjectivesListFromServer();
    return;
  }
  // A renewal day later than now (a clock behind the server's) waits.
  const eng::DateTime now = hub->GetServerCorrectedNow();
  // A renewal day of the 9th fetches on the 10th. One of the 10th does not, although its start is
  // earlier than now, and neither does one of the 11th.
  if (refreshDay < now && !SameDay(refreshDay, now)) FetchUserDailyObjectivesListFromServer();
}

void DailyObjectivesManagerScript::FetchUserDailyObjectivesListFromServer() {
  // At most one fetch per throttle span; the span starts at 0, so the first
  // seconds of a run fetch nothing either.
  const double real = eng::Time::realtimeSinceStartup();
  if (lastObjectivesFetchTime > real - kFetchThrottleSeconds) return;
  // The time is noted before the request starts, so a failed fetch uses up the span too and
  // repeated checks cannot flood the server.
  lastObjectivesFetchTime = real;
  StartRoutine(FetchRoutine(), "FetchUserDailyObjectivesListFromServer");
}

eng::Task<> DailyObjectivesManagerScript::FetchRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kListPath, {},
                                              kListOptions, call_policy::kFetch);
  // The hub is read again, since it may have gone during the wait.
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.road.auto_error == road::kAutoErrorAlreadyWaiting) co_return;
  if (r.ok()) {
    if (std::optional<DailyObjectivesListResult> list = r.Read<DailyObjectivesListResult>()) {
      PlayerData& data = hub->GetPlayerData();
      // The account takes over the list's counter, so the next check finds both equal and does not
      // fetch again on their account. This is read before the list is moved away below.
      if (data.appUser)
        data.appUser->pellowvarne_user.daily_objectives_state_save_counter = list->daily_objectives_state_save_counter;
      data.user_daily_objectives_list_result = std::move(*list);
      hub->RequestSave();
    }
  }
  // A failed or unreadable reply also ends in a draw, which then shows the list kept from before.
  DrawDailyObjectives();
}

}  // namespace sheep

// The barn's local copies of its two server records: when each is stale, the
// fetches that replace one whole, and the skin change that is made locally
// first and then sent.
#include <optional>
#include <string>
#include <utility>

#include "barn_audio/sheeps_inventory_manager_script.h"
#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "farm/farm_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/barn.h"
#include "ui/sprite_alpha_color_group_script.h"
#include "ui/vertical_layout_refresh.h"

namespace sheep {
namespace {

namespace wire = protocol::barn;

// Neither call can go out under a user that isn't there yet: both set wait_if_no_user_data. The
// skin change also asks for its errors to be shown, as the player has already seen a choice made.
constexpr ModularApiCallOptions kFetchOptions{.wait_if_no_user_data = true};
constexpr ModularApiCallOptions kChangeOptions{.show_internal_and_request_errors = true,
                                               .wait_if_no_user_data = true};
// Any error answer brings back the user record; a success carries the objectives.
constexpr CallPolicy kChangePolicy{.apply_objectives = true, .repair = CallRepair::OnErrorAnswer};

// A fetch starts when none started in the last kFetchThrottleSeconds.
bool MayFetch(double& lastStart) {
  const double now = eng::Time::time();
  // 0 means that no fetch has started yet, so the first one passes whatever the clock says. A
  // fetch exactly kFetchThrottleSeconds after the last is still refused.
  if (lastStart != 0 && now - lastStart <= SheepsInventoryManagerScript::kFetchThrottleSeconds) return false;
  // Stamped at the start, before the outcome is known, so a failed fetch also waits out the
  // interval and an unreachable server isn't called on each check.
  lastStart = now;
  return true;
}

}  // namespace

void SheepsInventoryManagerScript::Start() {
  if (barnSheepsPanelSheepButtonPrototype) barnSheepsPanelSheepButtonPrototype->SetActive(false);
  if (mainMenuSheepButtonSheepBoxPrototype) mainMenuSheepButtonSheepBoxPrototype->SetActive(false);
  // Reset before the redraw at the end of Start. The counts made here begin at 0 and go up by 1,
  // so -1 stands for nothing drawn.
  lastDrawnBarnStateCounter = -1;
  CheckIfUserSheepSkinsInventoryInfoSameAsServer();
  CheckIfUserBarnSheepsInfoSameAsServer();
  ReDrawMainMenuSheepButton();
}

// A ref field added to this class belongs in this list too, or the visitor never sees it.
void SheepsInventoryManagerScript::VisitRefs(eng::RefVisitor& v) {
  v(mainscript);
  v(barnSheepsPanel);
  v(barnSheepsPanelSheepButtonsGrid);
  v(barnSheepsPanelSheepButtonPrototype);
  v(barnSheepsPanelVerticalLayoutRefresh);
  v(mainMenuSheepButtonSheepGrid);
  v(mainMenuSheepButtonSheepBoxPrototype);
  v(mainMenuPanelSpriteAlphaColorGroupScript);
  v(createdBarnPanelSheepButtons);
}

void SheepsInventoryManagerScript::CheckIfUserSheepSkinsInventoryInfoSameAsServer() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  // Current means that the user is loaded, the record is here and both counters are equal. The
  // test is for a difference, not for a lower number, so a copy that has run ahead is fetched
  // again as well: 7 against 7 rests, 8 against 7 or 7 against 8 fetches.
  const bool current = data.appUser && data.user_sheep_skins_inventory_result &&
                       data.user_sheep_skins_inventory_result->sheeps_inventory_save_counter ==
                           data.appUser->pellowvarne_user.sheeps_inventory_save_counter;
  // MayFetch comes second because it stamps the time when it agrees; asked first, it would use up
  // the interval on a check that needs no fetch.
  if (!current && MayFetch(lastSkinsFetchTime)) FetchUserSheepSkinsInventoryInfoFromServer();
}

void SheepsInventoryManagerScript::CheckIfUserBarnSheepsInfoSameAsServer() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  const bool current = data.appUser && data.user_barn_sheeps_info_result &&
                       data.user_barn_sheeps_info_result->sheeps_state_save_counter ==
                           data.appUser->pellowvarne_user.sheeps_state_save_counter;
  // The barn has its own start time, so a skins fetch a moment ago doesn't hold this one back.
  if (!current && MayFetch(lastBarnFetchTime)) FetchUserBarnSheepsInfoFromServer();
}

// Starts the fetch at once, without the throttle: a direct call neither asks MayFetch nor moves
// its time.
eng::RoutineHandle SheepsInventoryManagerScript::FetchUserSheepSkinsInventoryInfoFromServer() {
  return StartRoutine(FetchSkinsRoutine(), "FetchUserSheepSkinsInventoryInfoFromServer");
}

eng::RoutineHandle SheepsInventoryManagerScript::FetchUserBarnSheepsInfoFromServer() {
  return StartRoutine(FetchBarnRoutine(), "FetchUserBarnSheepsInfoFromServer");
}

eng::Task<> SheepsInventoryManagerScript::FetchSkinsRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   wire::kUserSheepSkinsInventoryPath, {}, kFetchOptions);
  AppCallResult r = co_await call;
  // The hub may have gone while the call was out, so it is read again from the ref instead of
  // trusting the pointer taken before the wait.
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) {
    if (std::optional<UserSheepSkinsInventoryResult> skins = r.Read<UserSheepSkinsInventoryResult>()) {
      PlayerData& data = hub->GetPlayerData();
      // The user record takes the counter of the answer. If the server had moved on since that
      // record was loaded, the two would otherwise differ after each fetch, and the checks would
      // keep fetching.
      if (data.appUser) data.appUser->pellowvarne_user.sheeps_inventory_save_counter = skins->sheeps_inventory_save_counter;
      data.user_sheep_skins_inventory_result = std::move(*skins);
    } else {
      // The record already held stays in place, and so does its counter, so a later check can try
      // again.
      eng::Log::Warn("barn: the sheep skins answer is not a JSON object");
    }
  }
  // Runs after a failed call too, then with the skins record that was there before.
  if (MarketManagerScript* market = hub->marketManagerScript.get()) {
    market->CheckIfMarketOfferItemsExpired();
    market->DrawMarketDailyOffersGrid();
  }
  AfterFetch();
}

// Follows FetchSkinsRoutine step by step, with the barn's state counter in place of the inventory
// counter and no market redraw.
eng::Task<> SheepsInventoryManagerScript::FetchBarnRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   wire::kUserBarnSheepsInfoPath, {}, kFetchOptions);
  AppCallResult r = co_await call;
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) {
    if (std::optional<UserBarnSheepsInfoResult> barn = r.Read<UserBarnSheepsInfoResult>()) {
      PlayerData& data = hub->GetPlayerData();
      if (data.appUser) data.appUser->pellowvarne_user.sheeps_state_save_counter = barn->sheeps_state_save_counter;
      data.user_barn_sheeps_info_result = std::move(*barn);
    } else {
      eng::Log::Warn("barn: the barn sheep answer is not a JSON object");
    }
  }
  AfterFetch();
}

void SheepsInventoryManagerScript::AfterFetch() {
  DrawBarnSheepButtons();
  ReDrawMainMenuSheepButton();
}

// Writes the new skin into the local list, puts that list's counter one ahead of the user record,
// then starts the request. With both at 7 the list goes to 8. If the server answers 8, the user
// record follows and nothing is fetched; if the call fails and the user record stays at 7, the
// difference makes the next permitted check fetch the server's list over the local change.
eng::RoutineHandle SheepsInventoryManagerScript::ChangeSheepSkinCall(int sheep_index, int sheep_skin_id) {
  MainScript* hub = mainscript.get();
  if (!hub) return {};
  if (FarmManagerScript* farm = hub->farmManagerScript.get()) {
    if (farm->buildingSkinChooserPanel) farm->buildingSkinChooserPanel->SetActive(false);
    farm->ClearBuildingSkinChooserPanelGrid();
  }
  PlayerData& data = hub->GetPlayerData();
  // Without a loaded list the change starts one; the fetch that follows a
  // differing counter replaces it with the server's.
  if (!data.user_barn_sheeps_info_result) {
    UserBarnSheepsInfoResult fresh;
    // Starting from the user's count keeps the new list one ahead after the increment below, as a
    // loaded list would be; without a user it goes from 0 to 1.
    fresh.sheeps_state_save_counter = data.appUser ? data.appUser->pellowvarne_user.sheeps_state_save_counter : 0;
    data.user_barn_sheeps_info_result = std::move(fresh);
  }
  UserBarnSheepsInfoResult& barn = *data.user_barn_sheeps_info_result;
  bool found = false;
  for (UserBarnSheepsInfoResult_Sheep& sheep : barn.user_barn_sheeps_info)
    if (sheep.sheep_index == sheep_index) {
      sheep.sheep_skin_id = sheep_skin_id;
      found = true;
    }
  // A sheep not yet in the list gets an entry, so a later change of the same index finds it and
  // updates it.
  if (!found) barn.user_barn_sheeps_info.emplace_back(sheep_index, sheep_skin_id);
  barn.sheeps_state_save_counter += 1;
  return StartRoutine(ChangeSheepSkinRoutine(sheep_index, sheep_skin_id), "ChangeSheepSkinCall");
}

eng::Task<> SheepsInventoryManagerScript::ChangeSheepSkinRoutine(int sheep_index, int sheep_skin_id) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  FormFields form{{wire::kFieldSheepIndex, std::to_string(sheep_index)},
                  {wire::kFieldSheepSkinId, std::to_string(sheep_skin_id)}};
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer, wire::kChangeSheepSkinPath,
                                              std::move(form), kChangeOptions, kChangePolicy);
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) {
    PlayerData& data = hub->GetPlayerData();
    // Only the counter is taken from the answer; the list keeps the local change. An unreadable
    // answer leaves the user record as it is, and the check below then sees the difference.
    if (auto answer = r.Read<UserBarnSheepsInfoResult>(); answer && data.appUser)
      data.appUser->pellowvarne_user.sheeps_state_save_counter = answer->sheeps_state_save_counter;
  }
  DrawBarnSheepButtons();
  ReDrawMainMenuSheepButton();
  // The checks come after the counter is written. Run earlier, they would find the local list one
  // ahead and fetch it again after a change that succeeded.
  CheckIfUserSheepSkinsInventoryInfoSameAsServer();
  CheckIfUserBarnSheepsInfoSameAsServer();
}

}  // namespace sheep

// The farm's local copies of the decoration records: when each is stale and
// the two fetches that replace one whole.
#include <optional>
#include <string>
#include <utility>

#include "core/app_call.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/core/log.h"
#include "farm/decoration_numbers.h"
#include "farm/decorations_manager_script.h"
#include "farm/farm_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/decorations.h"

namespace sheep {
namespace {

namespace wire = protocol::decorations;

constexpr ModularApiCallOptions kFetchOptions{.wait_if_no_user_data = true};

// Only whether the text parses counts here. The parsed value is dropped, and the record keeps its
// text as received.
bool Finite(const std::string& text) { return ReadDecorationNumber(text).has_value(); }

// A placed list is taken only when every size and position reads as a finite
// number: one bad entry would put a decoration nowhere or everywhere.
bool PlacedNumbersReadable(const UserPlacedDecorationsInfoResult& placed) {
  // An empty list passes, so an answer with nothing placed still replaces the local copy.
  for (const auto& d : placed.user_placed_decorations_info)
    if (!Finite(d.user_selected_size) || !Finite(d.map_position_x) || !Finite(d.map_position_y)) return false;
  return true;
}

// Does nothing when the hub has no decorations manager set.
void RedrawDecorations(MainScript& hub) {
  if (DecorationsManagerScript* decorations = hub.decorationsManagerScript.get()) decorations->RedrawPlacedDecorations();
}

}  // namespace

// Compares the save counter in the user's record with the one stored in the local copy. With 7 in
// the record and 6 in the copy, a fetch starts; with 7 in both, nothing is sent.
void FarmManagerScript::CheckIfUserDecorationSkinsInventoryInfoSameAsServer() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  // A missing user record or a missing copy counts as stale. Both tests must stay ahead of the
  // comparison, which dereferences them.
  bool current = data.appUser && data.user_decoration_skins_inventory_result &&
                 data.appUser->pellowvarne_user.decorations_inventory_save_counter ==
                     data.user_decoration_skins_inventory_result->decorations_inventory_save_counter;
  if (!current) FetchUserDecorationSkinsInventoryInfoFromServer();
}

// The placed list has a counter of its own, so a change in owned skins alone doesn't make this
// copy stale.
void FarmManagerScript::CheckIfSavedPlacedDecorationsStateSameAsServer() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  bool current = data.appUser && data.user_placed_decorations_info_result &&
                 data.appUser->pellowvarne_user.decorations_state_save_counter ==
                     data.user_placed_decorations_info_result->decorations_state_save_counter;
  if (!current) FetchUserPlacedDecorationsInfoFromServer();
}

eng::RoutineHandle FarmManagerScript::FetchUserDecorationSkinsInventoryInfoFromServer() {
  return StartRoutine(FetchUserDecorationSkinsInventoryRoutine(), "FetchUserDecorationSkinsInventoryInfoFromServer");
}

eng::RoutineHandle FarmManagerScript::FetchUserPlacedDecorationsInfoFromServer() {
  return StartRoutine(FetchUserPlacedDecorationsRoutine(), "FetchUserPlacedDecorationsInfoFromServer");
}

// Without a hub or an account script the routine ends before sending, and nothing is redrawn.
eng::Task<> FarmManagerScript::FetchUserDecorationSkinsInventoryRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   wire::kUserDecorationSkinsInventoryPath, {}, kFetchOptions);
  AppCallResult r = co_await call;
  // The hub is looked up again because it may have gone away while the routine was suspended; the
  // pointer from before the wait must not be used.
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) {
    if (std::optional<UserDecorationSkinsInventoryResult> skins = r.Read<UserDecorationSkinsInventoryResult>()) {
      PlayerData& data = hub->GetPlayerData();
      // Taking over the answer's counter makes the next check find both sides equal. Otherwise a
      // user record still holding 6 beside a fresh copy with 7 would cause another fetch.
      if (data.appUser)
        data.appUser->pellowvarne_user.decorations_inventory_save_counter = skins->decorations_inventory_save_counter;
      // The move comes last because the counter above is read from the same object.
      data.user_decoration_skins_inventory_result = std::move(*skins);
    } else {
      eng::Log::Warn("farm: the decoration skins answer is not a JSON object");
    }
  }
  // The market and the map are refreshed after a failed call too, using whatever copy is held
  // then.
  if (MarketManagerScript* market = hub->marketManagerScript.get()) {
    market->CheckIfMarketOfferItemsExpired();
    market->DrawMarketDailyOffersGrid();
  }
  RedrawDecorations(*hub);
}

eng::Task<> FarmManagerScript::FetchUserPlacedDecorationsRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   wire::kUserPlacedDecorationsInfoPath, {}, kFetchOptions);
  AppCallResult r = co_await call;
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) {
    std::optional<UserPlacedDecorationsInfoResult> placed = r.Read<UserPlacedDecorationsInfoResult>();
    // The null test has to come first, since the number check dereferences the answer.
    if (!placed) {
      eng::Log::Warn("farm: the placed decorations answer is not a JSON object");
    } else if (!PlacedNumbersReadable(*placed)) {
      // The whole answer is dropped, not just the bad entry. The old copy and both counters stay
      // as they were, so a copy that was stale remains stale and the next check asks again.
      eng::Log::Warn("farm: the placed decorations answer holds a size or position that is not a finite number");
    } else {
      PlayerData& data = hub->GetPlayerData();
      if (data.appUser)
        data.appUser->pellowvarne_user.decorations_state_save_counter = placed->decorations_state_save_counter;
      data.user_placed_decorations_info_result = std::move(*placed);
    }
  }
  // Runs for accepted, rejected and failed answers alike.
  RedrawDecorations(*hub);
}

}  // namespace sheep

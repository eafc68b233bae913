// Building revenue: what the gem mine, the toll booth and the hotel have
// earned since their last collection, the revenue icons over them, and the
// collection call.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/app_call.h"
#include "core/currency_functions_script.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "core/user_base_functions_script.h"
#include "farm/farm_manager_script.h"
#include "protocol/building_economy.h"
#include "protocol/farm.h"

namespace sheep {
namespace {

namespace wire = protocol::building_economy;
namespace farm_wire = protocol::farm;

// A refusal is repaired by the full refresh, which brings back the true balances and times.
constexpr CallPolicy kCollectPolicy{.apply_currencies = true, .repair = CallRepair::OnErrorCode};

// Describes how one kind earns: which stats give its daily rate and its storage limit, where the
// last collection time is kept, what it pays and which icon announces it.
struct RevenueKind {
  int kind;
  const char* rateStat;
  const char* capacityStat;
  // A pointer to a member, so the same code can read and write a different time field of the user
  // for each kind.
  std::string AppUserObject_user::*lastCollected;
  const char* currency;
  const char* iconKind;
};

// A kind missing from this table earns nothing and never gets a revenue icon.
const RevenueKind kRevenueKinds[] = {
    {building_kind::GemMine, farm_wire::kStatGemMineRevenuePerDay, farm_wire::kStatGemMineRevenueCapacity,
     &AppUserObject_user::last_time_gem_mine_collected, CurrencyFunctionsScript::kGem,
     FarmManagerScript::kGemRevenueIcon},
    {building_kind::TollBooth, farm_wire::kStatTollBoothRevenuePerDay, farm_wire::kStatTollBoothRevenueCapacity,
     &AppUserObject_user::last_time_toll_booth_money_collected, CurrencyFunctionsScript::kCash,
     FarmManagerScript::kCashRevenueIcon},
    {building_kind::Hotel, farm_wire::kStatHotelRevenuePerDay, farm_wire::kStatHotelRevenueCapacity,
     &AppUserObject_user::last_time_hotel_money_collected, CurrencyFunctionsScript::kCash,
     FarmManagerScript::kCashRevenueIcon},
};

const RevenueKind* FindRevenueKind(int kind) {
  for (const RevenueKind& k : kRevenueKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// Takes the first record of the kind whatever its slot, so revenue is worked out per kind, not per
// place.
const UserBuildingsInfoResult_UserBuildingInfoObject* FirstOfKind(const UserBuildingsInfoResult& buildings, int kind) {
  for (const auto& b : buildings.user_buildings_info)
    if (b.building_type == kind) return &b;
  return nullptr;
}

}  // namespace

// Works the revenue out anew from the last collection time on each call and stores nothing.
// Missing data of any sort gives an empty result, which callers treat as nothing to collect.
FarmManagerScript::BuildingRevenue FarmManagerScript::GetBuildingRevenue(int building_type) const {
  MainScript* hub = mainscript.get();
  const RevenueKind* revenue = FindRevenueKind(building_type);
  if (!hub || !revenue) return {};
  const PlayerData& data = hub->GetPlayerData();
  if (!data.appUser || !data.saved_user_buildings_info) return {};
  const auto* record = FirstOfKind(*data.saved_user_buildings_info, building_type);
  if (!record) return {};
  const double rate = GetBuildingStatValue(building_type, record->level, revenue->rateStat).first;
  const double capacity = GetBuildingStatValue(building_type, record->level, revenue->capacityStat).first;
  // Written as a negation so that NaN is turned away too, along with zero and negative rates.
  if (!(rate > 0)) return {};
  const std::string& lastText = data.appUser->pellowvarne_user.*(revenue->lastCollected);
  const eng::DateTime last = lastText.empty() ? eng::DateTime::Min() : ParseServerDateTime(lastText);
  // Without a known collection time there is no start to count from. Counting from the minimum
  // date would fill the storage at once.
  if (last == eng::DateTime::Min()) return {};
  const double ms = static_cast<double>(hub->GetServerCorrectedNow().ToUnixMs() - last.ToUnixMs());
  // rate per 24 hours, continuously; multiplied first so a period's exact end counts whole.
  const double earned = std::max(0.0, ms * rate / 86'400'000.0);
  // With a rate of 240 a day and a capacity of 100, 6 hours earn 60. After 12 hours the 120 earned
  // are cut to 100 and marked as over capacity. Exactly 100 is not over yet, and fractions are
  // dropped, so 0.9 counts as 0.
  return {std::floor(std::min(earned, capacity)), earned > capacity};
}

// Shows or hides the icon of each earning kind, so it can be called again whenever times or levels
// change. Pressing an icon opens the info box of slot 0.
void FarmManagerScript::CheckDailyRevenueFromBuildings() {
  eng::Ref<FarmManagerScript> self = this;
  for (const RevenueKind& revenue : kRevenueKinds) {
    const int kind = revenue.kind;
    if (GetBuildingRevenue(kind).amount > 0) {
      ShowBuildingTopIcons(true, kind, revenue.iconKind, [self, kind] {
        if (FarmManagerScript* farm = self.get()) farm->OpenBuildingInfoBox(kind, 0);
      }, 0);
    } else {
      ShowBuildingTopIcons(false, kind, revenue.iconKind, {}, 0);
    }
  }
}

eng::RoutineHandle FarmManagerScript::CollectBuildingRevenueCall(int building_type, int building_slot_index) {
  MainScript* hub = mainscript.get();
  if (!hub) return {};
  // Must be read before the collection time is moved forward below, or there would be nothing left
  // to add.
  const BuildingRevenue revenue = GetBuildingRevenue(building_type);
  const RevenueKind* kind = FindRevenueKind(building_type);
  PlayerData& data = hub->GetPlayerData();
  // Only the building's own place collects locally; the call goes either way.
  if (kind && building_slot_index == 0) {
    // The balance rises before the server has answered, so the player sees the payment at once.
    if (CurrencyFunctionsScript* currencies = Currencies(hub))
      currencies->AddCurrencyAmount(kind->currency, eng::Decimal::FromDouble(revenue.amount), true);
    // Restarts the count from now, so a second press before the answer finds almost nothing to
    // collect.
    if (data.appUser)
      data.appUser->pellowvarne_user.*(kind->lastCollected) = FarmDateTimeText(hub->GetServerCorrectedNow());
  }
  PlaySound(hub, kCollectRevenueSound);
  return StartRoutine(CollectBuildingRevenueRoutine(building_type, building_slot_index),
                      "CollectBuildingRevenueCall");
}

eng::Task<> FarmManagerScript::CollectBuildingRevenueRoutine(int building_type, int building_slot_index) {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  FormFields form = BuildingCallForm(building_type, building_slot_index);
  // A lost answer is stored and retried under the same request id, so it is paid once.
  AppCallResult r = co_await account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                              wire::kCollectBuildingRevenuePath, std::move(form),
                                              {.auto_add_to_failed_requests = true,
                                               .show_internal_and_request_errors = true,
                                               .without_auth = false,
                                               .wait_if_no_user_data = true,
                                               .auto_reject_if_already_waiting_user_data = false},
                                              kCollectPolicy);
  // Looked up again because the hub may have gone while the call was waiting; the earlier pointer
  // must not be used after that.
  hub = mainscript.get();
  if (!hub) co_return;
  if (r.ok()) {
    const std::string collected = r.Value(wire::kCollectionTimePath).value_or("");
    const RevenueKind* kind = FindRevenueKind(building_type);
    PlayerData& data = hub->GetPlayerData();
    // The server's collection time replaces the local estimate, so later revenue counts from the
    // same moment on both sides. If the answer has no time, the local one stays.
    if (!collected.empty() && building_slot_index == 0 && kind && data.appUser)
      data.appUser->pellowvarne_user.*(kind->lastCollected) = collected;
  }
  // Runs after a failed call as well, so the icons match whatever times are stored by then.
  CheckDailyRevenueFromBuildings();
}

}  // namespace sheep

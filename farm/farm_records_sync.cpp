// The farm's local copies of its server records: when each is stale, the
// three fetches that replace one whole, and what the farm manager does at start.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/app_call.h"
#include "core/main_script.h"
#include "core/modular_api_call_result.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/json_fields.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "farm/farm_manager_script.h"
#include "farm/slideable_panel_script.h"
#include "gameplay/leagues_manager_script.h"
#include "market/market_manager_script.h"
#include "protocol/farm.h"

namespace sheep {

namespace {

// The leagues' tiers, worked out again when the farm's records change.
void CalculateLeagueTiers(MainScript& hub, bool redraw) {
  // Without a leagues manager this does nothing, so callers need not check for one first.
  if (LeaguesManagerScript* leagues = hub.leaguesManagerScript.get()) leagues->CalculateLeagueTiers(redraw);
}

// The answer as a JSON object; none, with a note, when it is not one.
const eng::json::Json* AnswerObject(const AppCallResult& result, const char* what) {
  // A call can succeed and still carry something other than an object, so the fetch routines test
  // this after ok() and before they read a record.
  const eng::json::Json* doc = result.Doc();
  if (!doc) eng::Log::Warn(std::string("farm: the ") + what + " answer is not a JSON object");
  return doc;
}

// The member `name` of the answer read as T (its default when absent), for
// the tables that ride along with the level table. T is a record or, until
// its part gives it fields, plain JSON.
template <class T>
T ReadMemberTable(const eng::json::Json& doc, const char* name) {
  // An absent or null member leaves the default table. Problems inside a present member are logged
  // through the callback under the member's name.
  T table{};
  auto it = doc.find(name);
  if (it != doc.end() && !it->is_null()) {
    eng::json::ReadLenient(*it, table, [name](const std::string& message) {
      eng::Log::Warn(std::string("farm: ") + name + ": " + message);
    });
  }
  return table;
}

// A table's version counter; 0 when it has none.
template <class T>
int VersionOf(const T& table, const char* key) {
  // Only the branch that fits T is compiled, so a table may change from plain JSON to a record
  // without touching the callers. In plain JSON only an integer counts: 12 gives 12, while the
  // text "12" gives 0. A record without an int field of that key also gives 0.
  if constexpr (std::is_same_v<T, eng::json::Json>) {
    auto it = table.find(key);
    return it != table.end() && it->is_number_integer() ? it->template get<int>() : 0;
  } else {
    const int* version = eng::json::FindField<int>(table, key);
    return version ? *version : 0;
  }
}

constexpr const char* kCertVersionField = "farm_cert_stars_info_version_counter";
constexpr const char* kLeaguesVersionField = "game_type_leagues_info_version_counter";
constexpr const char* kCertTableField = "farm_cert_stars_info";
constexpr const char* kLeaguesTableField = "game_type_leagues_info";

// The level, certificate and league tables match the versions the server serves.
bool GeneralTablesCurrent(const PlayerData& data) {
  // Both the level table and the saved buildings are needed for the comparisons below; if either
  // is absent, the tables count as stale.
  if (!data.general_building_level_info || !data.saved_user_buildings_info) return false;
  const int version = data.general_building_level_info->building_level_info.building_level_info_version_counter;
  // The buildings copy carries the table version it was last matched with. If a buildings answer
  // says 8 while the level table held here is 7, the tables are stale, even before the app-user
  // record is looked at.
  if (data.saved_user_buildings_info->general_building_level_info_version_counter != version) return false;
  // Without the app-user record there are no server counters to compare with, so it is enough that
  // the other two tables are present.
  if (!data.appUser) return data.farm_cert_stars_info && data.game_type_leagues_info;
  const AppUserObject& app = *data.appUser;
  // One differing counter makes the whole set stale, since a single fetch brings all three tables.
  return app.general_building_level_info_version_counter == version && data.farm_cert_stars_info &&
         VersionOf(*data.farm_cert_stars_info, kCertVersionField) == app.farm_cert_stars_info_version_counter &&
         data.game_type_leagues_info &&
         VersionOf(*data.game_type_leagues_info, kLeaguesVersionField) == app.game_type_leagues_info_version_counter;
}

}  // namespace

void FarmManagerScript::VisitRecordsSyncRefs(eng::RefVisitor& v) {
  v(autoSkipAreasParent);
  for (auto& area : skipAreas) v(area);
}

void FarmManagerScript::Start() {
  // Adds each child to skipAreas; without a parent the list stays as it is.
  if (eng::Node* parent = autoSkipAreasParent.get())
    for (eng::Node* child : parent->Children()) skipAreas.emplace_back(child);
  WireBuildingTileButtons();
  // The farm view's opening makes the map movable.
  if (SlideablePanelScript* view = worldSlideablePanelScript.get()) {
    view->draggable = false;
    view->zoomable = false;
  }
  // Draws from the copies already held. The checks after it may start fetches, and the buildings
  // fetch draws again when its answer arrives.
  DrawFarmBuildings();
  CheckIfNewVersionForGeneralBuildingLevelInfo();
  CheckIfBuildingUpgradesHasFinished();
  CheckDailyRevenueFromBuildings();
  StartRoutine(DailyRevenueCheckRoutine(), "DailyRevenueCheckRoutine");
  CheckHowManyTrashToShow();
  StartRoutine(TrashCountCheckRoutine(), "TrashCountCheckRoutine");
  RefreshMainMenuFarmButtonShownIcons();
}

eng::Task<> FarmManagerScript::DailyRevenueCheckRoutine() {
  for (;;) {
    CheckDailyRevenueFromBuildings();
    co_await eng::Seconds{kDailyRevenueCheckSeconds};
  }
}

eng::Task<> FarmManagerScript::TrashCountCheckRoutine() {
  // Waits before its first check because Start has just made one.
  for (;;) {
    co_await eng::Seconds{kTrashCountCheckSeconds};
    CheckHowManyTrashToShow();
  }
}

// Both numbers go out as decimal text: kind 6 in slot 2 becomes "6" and "2".
std::map<std::string, std::string> FarmManagerScript::BuildingCallForm(int building_type, int building_slot_index) {
  return {{protocol::farm::kFieldBuildingType, std::to_string(building_type)},
          {protocol::farm::kFieldBuildingSlotIndex, std::to_string(building_slot_index)}};
}

void FarmManagerScript::CheckIfSavedBuildingsStateSameAsServer() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  // A missing record counts as stale. The local counter is the one kept directly in the player
  // data: with 12 there and 13 in the app-user record, the buildings are fetched again.
  bool current = data.appUser && data.saved_user_buildings_info &&
                 data.buildings_state_save_counter == data.appUser->pellowvarne_user.buildings_state_save_counter;
  if (!current) FetchUserBuildingsInfoFromServer();
}

void FarmManagerScript::CheckIfUserBuildingSkinsInventoryInfoSameAsServer() {
  MainScript* hub = mainscript.get();
  if (!hub) return;
  const PlayerData& data = hub->GetPlayerData();
  // Unlike the buildings check, the local counter here is read from the inventory record itself.
  bool current = data.appUser && data.user_building_skins_inventory_result &&
                 data.appUser->pellowvarne_user.buildings_inventory_save_counter ==
                     data.user_building_skins_inventory_result->buildings_inventory_save_counter;
  if (!current) FetchUserBuildingSkinsInventoryInfoFromServer();
}

void FarmManagerScript::CheckIfNewVersionForGeneralBuildingLevelInfo() {
  MainScript* hub = mainscript.get();
  if (!hub || GeneralTablesCurrent(hub->GetPlayerData())) return;
  const double now = eng::Time::time();
  // The buildings fetch calls this check again when it ends, so tables that stay stale would cause
  // one fetch after another without this limit. After a fetch at second 100, further ones are held
  // back until more than kLevelInfoVersionFetchSeconds have passed. The flag lets the first fetch
  // through whatever the clock shows.
  if (levelInfoVersionFetched && lastLevelInfoVersionFetchTime >= now - kLevelInfoVersionFetchSeconds) return;
  // Noted before the fetches start, so that a check made from inside them already meets the limit.
  levelInfoVersionFetched = true;
  lastLevelInfoVersionFetchTime = now;
  FetchGeneralBuildingLevelInfoFromServer();
  FetchUserBuildingsInfoFromServer();
}

void FarmManagerScript::FetchUserBuildingsInfoFromServer() {
  StartRoutine(FetchUserBuildingsInfoRoutine(), "FetchUserBuildingsInfoFromServer");
}

void FarmManagerScript::FetchGeneralBuildingLevelInfoFromServer() {
  StartRoutine(FetchGeneralBuildingLevelInfoRoutine(), "FetchGeneralBuildingLevelInfoFromServer");
}

void FarmManagerScript::FetchUserBuildingSkinsInventoryInfoFromServer() {
  StartRoutine(FetchUserBuildingSkinsInventoryInfoRoutine(), "FetchUserBuildingSkinsInventoryInfoFromServer");
}

eng::Task<> FarmManagerScript::FetchUserBuildingsInfoRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  // With the second option, a call that finds another one already waiting for user data is turned
  // down, which the test after the await picks up.
  ModularApiCallOptions options{.wait_if_no_user_data = true, .auto_reject_if_already_waiting_user_data = true};
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   protocol::farm::kUserBuildingsInfoPath, {}, options);
  AppCallResult result = co_await call;
  if (result.road.auto_error == road::kAutoErrorAlreadyWaiting) co_return;  // the waiting call does the work
  // The hub may have gone while the call ran; a routine of this component
  // does not outlive it, but the hub is another object.
  hub = mainscript.get();
  if (!hub) co_return;
  // A failed call keeps the old records but still goes on to the redraw and checks below. A
  // successful call with an unreadable answer ends the routine instead.
  if (result.ok()) {
    if (!AnswerObject(result, "buildings")) co_return;
    std::optional<UserBuildingsInfoResult> buildings = result.Read<UserBuildingsInfoResult>();
    if (!buildings) co_return;
    PlayerData& data = hub->GetPlayerData();
    // The counter goes to both places that CheckIfSavedBuildingsStateSameAsServer compares. An
    // answer with 14 sets both to 14, so the next check starts no fetch.
    data.buildings_state_save_counter = buildings->buildings_state_save_counter;
    if (data.appUser)
      data.appUser->pellowvarne_user.buildings_state_save_counter = buildings->buildings_state_save_counter;
    // Replaces the whole list, so pointers obtained earlier from FindBuilding must not be used
    // after this.
    data.saved_user_buildings_info = std::move(*buildings);
  }
  DrawFarmBuildings();
  // Has to follow the store, because it compares the table version that came with the new
  // buildings.
  CheckIfNewVersionForGeneralBuildingLevelInfo();
  CheckIfBuildingUpgradesHasFinished();
  RefreshMainMenuFarmButtonShownIcons();
}

eng::Task<> FarmManagerScript::FetchGeneralBuildingLevelInfoRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  ModularApiCallOptions options{.wait_if_no_user_data = true, .auto_reject_if_already_waiting_user_data = true};
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   protocol::farm::kGeneralBuildingLevelInfoPath, {}, options);
  AppCallResult result = co_await call;
  if (result.road.auto_error == road::kAutoErrorAlreadyWaiting) co_return;
  hub = mainscript.get();
  if (!hub) co_return;
  if (result.ok()) {
    // Kept beside the typed record because the certificate and league tables are read from it
    // further down.
    const eng::json::Json* doc = AnswerObject(result, "general tables");
    if (!doc) co_return;
    std::optional<GameGeneralBuildingLevelInfo> levels = result.Read<GameGeneralBuildingLevelInfo>();
    if (!levels) co_return;
    PlayerData& data = hub->GetPlayerData();
    // Marks the saved buildings as matched with the new table; otherwise GeneralTablesCurrent
    // would go on reporting a mismatch until a buildings answer brought the same version. It reads
    // from levels, so it must come before the move.
    if (data.saved_user_buildings_info)
      data.saved_user_buildings_info->general_building_level_info_version_counter =
          levels->building_level_info.building_level_info_version_counter;
    data.general_building_level_info = std::move(*levels);
    // The certificate and league tables come in the same answer.
    data.farm_cert_stars_info = ReadMemberTable<GameGeneralCertStarLevelsInfo>(*doc, kCertTableField);
    StoreGameTypeLeaguesInfo(data, ReadMemberTable<GameTypeLeaguesInfo>(*doc, kLeaguesTableField));
  }
  // Also runs after a failed call, then working from the tables already held.
  CalculateLeagueTiers(*hub, true);
}

eng::Task<> FarmManagerScript::FetchUserBuildingSkinsInventoryInfoRoutine() {
  MainScript* hub = mainscript.get();
  UserBaseFunctionsScript* account = hub ? hub->userBaseScript.get() : nullptr;
  if (!account) co_return;
  // Duplicate waiting calls are not turned down here, so there is no already-waiting test after
  // the await.
  ModularApiCallOptions options{.wait_if_no_user_data = true};
  eng::Task<AppCallResult> call = account->AppCall(UserBaseFunctionsScript::ServerTypeAppServer,
                                                   protocol::farm::kUserBuildingSkinsInventoryPath, {}, options);
  AppCallResult result = co_await call;
  hub = mainscript.get();
  if (!hub) co_return;
  if (result.ok()) {
    if (!AnswerObject(result, "building skins")) co_return;
    std::optional<UserBuildingSkinsInventoryResult> skins = result.Read<UserBuildingSkinsInventoryResult>();
    if (!skins) co_return;
    PlayerData& data = hub->GetPlayerData();
    // Brings the app-user counter level with the stored inventory, the two values that the skins
    // check compares.
    if (data.appUser)
      data.appUser->pellowvarne_user.buildings_inventory_save_counter = skins->buildings_inventory_save_counter;
    data.user_building_skins_inventory_result = std::move(*skins);
  }
  if (MarketManagerScript* market = hub->marketManagerScript.get()) {
    // Expired offers are dealt with before the grid is drawn. Both steps also run when the call
    // failed.
    market->CheckIfMarketOfferItemsExpired();
    market->DrawMarketDailyOffersGrid();
  }
  // A chooser that is on screen is reopened after the inventory has been stored; a hidden one is
  // left alone.
  eng::Node* chooser = buildingSkinChooserPanel.get();
  if (chooser && chooser->activeInHierarchy()) ReopenBuildingSkinChooser();
}

}  // namespace sheep

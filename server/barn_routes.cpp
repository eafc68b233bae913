/*
 * Serves two reads and one change of the signed-in caller's farm record. The reads share one
 * helper and differ in the function that builds the answer; a user without a record gets an empty
 * list and a zero counter. The change parses its fields first, then checks slot and ownership,
 * writes the skin and raises the save counter within one state change, and its answer starts from
 * the barn read's own builder.
 */
#include "server/barn_routes.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "protocol/barn.h"
#include "protocol/common.h"
#include "protocol/daily_objectives.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/building_upgrade_routes.h"
#include "server/clock.h"
#include "server/daily_objectives.h"
#include "server/farm_state.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::barn;

// A missing record, a missing key and a value that is not an integer all read as 0, so callers can
// pass the lookup's pointer unchecked.
int CounterOf(const json* farm, const char* key) {
  if (!farm) return 0;
  auto it = farm->find(key);
  return it != farm->end() && it->is_number_integer() ? it->get<int>() : 0;
}

json ListOf(const json* farm, const char* key) {
  if (!farm) return json::array();
  auto it = farm->find(key);
  return it != farm->end() && it->is_array() ? *it : json::array();
}

json BarnAnswer(const json* farm) {
  return {{"user_barn_sheeps_info", ListOf(farm, kFarmBarnSheepsKey)},
          {kSheepsStateSaveCounterKey, CounterOf(farm, kSheepsStateSaveCounterKey)}};
}

// The answer is built inside Read, where the record pointer is used, and holds its own copies by
// the time the reply is made.
Reply ReadFarm(const State& state, const RoadCaller& caller, json (*answerOf)(const json*)) {
  json answer;
  state.Read([&](const Records& doc) { answer = answerOf(FindFarmUserRecord(doc, caller.user_id)); });
  return JsonReply(answer);
}

json SkinsAnswer(const json* farm) {
  return {{"user_sheep_skins_inventory_info", ListOf(farm, kFarmSheepSkinsKey)},
          {kSheepsInventorySaveCounterKey, CounterOf(farm, kSheepsInventorySaveCounterKey)}};
}

bool OwnsSheepSkin(const json& farm, int skinId) {
  if (skinId == wire::kDefaultSheepSkinId) return true;
  const json owned = ListOf(&farm, kFarmSheepSkinsKey);
  return std::any_of(owned.begin(), owned.end(), [&](const json& skin) {
    return skin.is_object() && skin.value("sheep_skin_id", -1) == skinId;
  });
}

// The barn's capacity at its level as of now (a finished construction counts).
double BarnCapacity(json& farm, int64_t nowMs) {
  // Settling comes before the lookup, or the level read below could be out of date. A farm without
  // a barn counts as level 0, and a missing table gives capacity 0, which leaves open just the
  // premium slots of a premium account.
  SettleFarm(farm, nowMs);
  const json* barn = FindFarmBuilding(farm, wire::kBarnBuildingType, 0);
  const json* table = BuildingTableFor(wire::kBarnBuildingType);
  const int level = barn ? barn->value("level", 0) : 0;
  return table ? BuildingStatValue(*table, level, wire::kStatBarnSheepCapacity) : 0;
}

// Needs writable records because AppAccountRecordIn makes an empty account when there is none;
// without a tier, that account is not premium.
bool Premium(Records& doc, const std::string& userId, const std::string& appId) {
  const json& account = AppAccountRecordIn(doc, userId, appId);
  return account.is_object() && account.value("top_vip_tier", 0) > 0;
}

// Changes the slot's first record in place and appends one just when none matches, so repeated
// changes add no duplicates. Skin 4 for slot 2 overwrites the skin of the record with sheep_index
// 2, or adds that record.
void Wear(json& farm, int sheepIndex, int skinId) {
  json& sheeps = farm[kFarmBarnSheepsKey];
  if (!sheeps.is_array()) sheeps = json::array();
  for (json& sheep : sheeps)
    if (sheep.is_object() && sheep.value("sheep_index", -1) == sheepIndex) {
      sheep["sheep_skin_id"] = skinId;
      return;
    }
  sheeps.push_back({{"sheep_index", sheepIndex}, {"sheep_skin_id", skinId}});
}

Reply ChangeSheepSkin(State& state, const Request& request, const RoadCaller& caller, int64_t nowMs) {
  const std::optional<int> index = WholeNumber(request.Field(wire::kFieldSheepIndex));
  const std::optional<int> skinId = WholeNumber(request.Field(wire::kFieldSheepSkinId));
  if (!index || !skinId || *index < 0 || *index >= wire::kSheepSlots)
    return ErrorAnswer(400, wire::kCodeInvalidSheepSkinChange, "slot and skin id must be whole numbers, slot 0 to 14");
  const std::string appId = request.Field(protocol::kFieldAppId);
  std::optional<Refusal> refusal;
  json answer;
  const bool kept = state.Change([&](Records& doc) {
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    if (!SheepSlotOpen(*index, BarnCapacity(farm, nowMs), Premium(doc, caller.user_id, appId))) {
      refusal = Refusal{403, wire::kCodeSheepSlotNotOpen, "that barn slot is not open"};
      return false;
    }
    if (!OwnsSheepSkin(farm, *skinId)) {
      refusal = Refusal{403, wire::kCodeSheepSkinNotOwned, "the user does not own that sheep skin"};
      return false;
    }
    Wear(farm, *index, *skinId);
    RaiseFarmCounter(farm, kSheepsStateSaveCounterKey);
    answer = BarnAnswer(&farm);
    // Comes after answer is assigned, since that assignment replaces the whole value.
    AdvanceDailyObjectives(doc, caller.user_id, nowMs,
                           {{.objective_type = protocol::daily_objectives::kTypeChangeSheepSkin}}, answer);
    return true;
  });
  // Tested before kept, so a refused change answers with its own code and not as a state that
  // could not be kept.
  if (refusal) return ErrorAnswer(*refusal);
  if (!kept) return NotKeptAnswer();
  return JsonReply(answer);
}

}  // namespace

// Capacity 3 opens slots 0, 1 and 2. A premium account also has the slots from kFirstPremiumSlot
// to the last, whatever the capacity.
bool SheepSlotOpen(int sheep_index, double capacity, bool premium) {
  if (sheep_index < 0 || sheep_index >= wire::kSheepSlots) return false;
  return sheep_index < capacity || (premium && sheep_index >= wire::kFirstPremiumSlot);
}

void AddBarnFieldsToAppUser(const Records& doc, const std::string& userId, json& appUser) {
  const json* farm = FindFarmUserRecord(doc, userId);
  json& user = appUser["pellowvarne_user"];
  user[kSheepsStateSaveCounterKey] = CounterOf(farm, kSheepsStateSaveCounterKey);
  user[kSheepsInventorySaveCounterKey] = CounterOf(farm, kSheepsInventorySaveCounterKey);
}

void RegisterBarnRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, BarnRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kUserBarnSheepsInfoPath,
                      [&state](const Request&, const RoadCaller& c) { return ReadFarm(state, c, BarnAnswer); });
  AddSignedInAppRoute(server, gate, wire::kUserSheepSkinsInventoryPath,
                      [&state](const Request&, const RoadCaller& c) { return ReadFarm(state, c, SkinsAnswer); });
  // The handler copies the clock because options ends with this function, but refers to the
  // server's state, which must outlive the route. One reading per request serves both the settling
  // and the daily objectives.
  AddSignedInAppRoute(server, gate, wire::kChangeSheepSkinPath,
                      [&state, now = options.nowMs](const Request& r, const RoadCaller& c) {
                        return ChangeSheepSkin(state, r, c, now());
                      });
}

}  // namespace sheep::server

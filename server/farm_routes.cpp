/*
 * Serves the farm's three fetches and holds the helpers through which other routes reach a user's
 * farm record. The building level table is worked out from a short plan per kind and goes out with
 * the certificate and league tables as one answer built once. A farm record comes into being the
 * first time a change asks for it through FarmUserRecordIn, while FindFarmUserRecord only looks.
 * The buildings fetch is the one fetch that may write, because it settles the farm up to the
 * current time before answering.
 */
#include "server/farm_routes.h"

#include <cmath>
#include <utility>
#include <vector>

#include "protocol/farm.h"
#include "protocol/farm_roads.h"
#include "server/app_route_helpers.h"
#include "server/building_revenue_routes.h"
#include "server/building_upgrade_routes.h"
#include "server/clock.h"
#include "server/farm_state.h"
#include "server/farm_tables.h"
#include "server/jumping_area_routes.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace farm = protocol::farm;

// FarmUserRecordIn and FindFarmUserRecord must use the same section, name and user id, or reads
// would miss what changes have written.
constexpr const char* kSectionKey = "farm_routes";
constexpr const char* kUsersName = "users";

// ---- the building level table ----

// A stat that grows by perLevel with every level and jumps by perRange at
// the start of every construction range after the first.
struct StatPlan {
  const char* name;
  double base;
  double perLevel;
  double perRange = 0;
};

// One upgradable kind; field is its key in the table. Only the first range's price and time are
// given here, and Construction derives the later ranges from them.
struct KindPlan {
  const char* field;
  const char* currency;
  double price;  // first range's base price
  int seconds;   // first range's base construction time
  // When true, a range asks for a farm house at the level where the range before it ended: 0, 5
  // and 10.
  bool gatedByFarmHouse;
  std::vector<StatPlan> stats;
};

// Every kind has the same ranges; each range is dearer and slower than the last.
constexpr int kToLevels[] = {5, 10, 20};
// The farm house's 200 becomes 800 and then 3200 over the three ranges.
constexpr double kRangePriceFactor = 4;
// The increment price is a fifth of its own range's base price, not of the first range's.
constexpr double kIncrementShare = 0.2;
constexpr double kLastPriceFactor = 2;
// Multiplied by the range's number counted from one: 5, 10 and 15 planks.
constexpr int kLastPlanksPerRange = 5;

// Built on first use and shared from then on. kBuildingLevelInfoVersion is a separate constant and
// does not follow changes made to these numbers.
const std::vector<KindPlan>& KindPlans() {
  static const std::vector<KindPlan> plans = {
      {"farm_house",
       "cash",
       200,
       60,
       false,
       {{farm::kNeedFarmStatA, 10, 5},
        {farm::kNeedFarmStatB, 5, 3},
        {farm::kStatExtraBuildingSlots, 1, 0, 1},
        // Opens the road map's areas one by one: one more every second level, all nine by level 18.
        {protocol::road_batches::kStatFarmHouseRoadStat, 0, 0.5}}},
      {"barn",
       "cash",
       150,
       45,
       true,
       {{farm::kNeedFarmStatA, 5, 2}, {farm::kStatFarmStatC, 3, 1}, {farm::kNeedBarnSheepCapacity, 4, 1}}},
      {"veterinary", "cash", 120, 40, true, {{farm::kNeedFarmStatA, 4, 2}, {farm::kStatFarmStatC, 2, 1}}},
      {"worker_housing", "cash", 120, 40, true, {{farm::kNeedFarmStatB, 6, 3}}},
      {"food_production",
       "cash",
       150,
       50,
       true,
       {{farm::kNeedFarmStatA, 4, 2}, {farm::kNeedFoodProductionStat, 10, 6}}},
      {"extra_building", "cash", 100, 30, true, {{farm::kNeedFarmStatA, 3, 2}}},
      {"gem_mine",
       "cash",
       500,
       120,
       true,
       {{farm::kStatGemMineRevenuePerDay, 2, 1}, {farm::kStatGemMineRevenueCapacity, 10, 5}}},
      {"toll_booth",
       "cash",
       300,
       90,
       true,
       {{farm::kStatTollBoothRevenuePerDay, 100, 50}, {farm::kStatTollBoothRevenueCapacity, 500, 250}}},
      {"hotel",
       "cash",
       400,
       100,
       true,
       {{farm::kStatHotelRevenuePerDay, 150, 75}, {farm::kStatHotelRevenueCapacity, 800, 400}}},
  };
  return plans;
}

// The count goes out as a JSON number, whereas the currency counts in farm_tables.cpp go out as
// text.
json Currency(const char* name, double count) { return {{"name", name}, {"count", count}}; }

// Farm house, range 1: up to level 10, base price 800, increment 160, last upgrade 1600 cash and
// 10 planks, base time 60 << 1 = 120 seconds, increment 30 * 2 = 60. The halving is whole-number
// division, so the barn's 45 seconds give increments of 22, 44 and 66.
json Construction(const KindPlan& plan, int range) {
  const double price = std::round(plan.price * std::pow(kRangePriceFactor, range));
  // The first range has no range before it; without this case the index would be -1.
  const int previousTo = range == 0 ? 0 : kToLevels[range - 1];
  return {{"to_level", kToLevels[range]},
          {"base_construction_time_seconds", plan.seconds << range},
          {"increment_construction_time_seconds", (plan.seconds / 2) * (range + 1)},
          {"min_farm_house_level_needed", plan.gatedByFarmHouse ? previousTo : 0},
          {"base_upgrade_currency", json::array({Currency(plan.currency, price)})},
          {"increment_upgrade_currency", json::array({Currency(plan.currency, std::round(price * kIncrementShare))})},
          {"last_upgrade_currency", json::array({Currency(plan.currency, price * kLastPriceFactor),
                                                 Currency("wooden_plank", kLastPlanksPerRange * (range + 1))})}};
}

// The base is the stat's value where the range starts. A farm house stat with base 10 and 5 per
// level starts its ranges at 10, 35 and 60. The extra building slots (base 1, perLevel 0, perRange
// 1) give 1, 2 and 3. The jump per range is in the base only, never in the increment.
json Stats(const KindPlan& plan, int range) {
  const int previousTo = range == 0 ? 0 : kToLevels[range - 1];
  json base = json::array(), increment = json::array();
  for (const StatPlan& stat : plan.stats) {
    base.push_back({{"name", stat.name}, {"power", stat.base + stat.perLevel * previousTo + stat.perRange * range}});
    increment.push_back({{"name", stat.name}, {"power", stat.perLevel}});
  }
  return {{"to_level", kToLevels[range]}, {"base_stats", std::move(base)}, {"increment_stats", std::move(increment)}};
}

// ---- the fetches ----

// The jumping area and a level-0 record for every place the farm has, so
// that the first purchase builds each building.
json NewFarmRecord() {
  // Lists not set here, such as the placed decorations, may be missing from a record, so their
  // readers must take a missing key as empty.
  json farm = {{kFarmBuildingsKey, json::array({NewBuildingRecord(kJumpingAreaBuildingType, 0, kJumpingAreaSkinId),
                                                NewBuildingRecord(kJumpingAreaBuildingType, 1, kDefaultFenceSkinId)})},
               {kBuildingsStateSaveCounterKey, 0},
               {kFarmBuildingSkinsKey, json::array()},
               {kBuildingsInventorySaveCounterKey, 0}};
  AddFarmPlaces(farm);
  return farm;
}

// A missing farm, a missing key or a value that is not an integer counts as 0.
int Counter(const json* farm, const char* key) {
  if (!farm) return 0;
  auto it = farm->find(key);
  return it != farm->end() && it->is_number_integer() ? it->get<int>() : 0;
}

// Returns a copy, so the result stays usable after the state's Read has ended.
json ListOf(const json* farm, const char* key) {
  if (!farm) return json::array();
  auto it = farm->find(key);
  return it != farm->end() && it->is_array() ? *it : json::array();
}

Reply UserBuildings(State& state, const RoadCaller& caller, int64_t nowMs) {
  // Stays null when the user has no record. The copy lets the rest of the method work outside
  // Read.
  json farm;
  state.Read([&](const Records& doc) {
    if (const json* found = FindFarmUserRecord(doc, caller.user_id)) farm = *found;
  });
  // The farm's places are there from the first fetch on, and the answer is the farm as of now.
  json settled = farm;
  // SettleFarm is tried on a copy first, so a fetch that changes nothing needs no Update. The test
  // for an object comes first because a new user's null must not reach SettleFarm.
  const bool changes = !farm.is_object() || SettleFarm(settled, nowMs);
  // Settles again on the stored record instead of saving the copy, since another call may have
  // changed the farm after Read; saving the copy would undo that change. Both passes use the same
  // nowMs. The answer is then taken from the settled record.
  if (changes && !state.Update([&](Records& doc) {
        json& mine = FarmUserRecordIn(doc, caller.user_id);
        SettleFarm(mine, nowMs);
        farm = mine;
      }))
    return NotKeptAnswer();
  return JsonReply({{"user_buildings_info", ListOf(&farm, kFarmBuildingsKey)},
                    {"buildings_state_save_counter", Counter(&farm, kBuildingsStateSaveCounterKey)},
                    {"general_building_level_info_version_counter", kBuildingLevelInfoVersion}});
}

Reply UserBuildingSkins(const State& state, const RoadCaller& caller) {
  json answer;
  state.Read([&](const Records& doc) {
    // Only looks: a user without a farm gets an empty list and counter 0, and no record is made.
    const json* farm = FindFarmUserRecord(doc, caller.user_id);
    answer = {{"user_building_skins_inventory_info", ListOf(farm, kFarmBuildingSkinsKey)},
              {"buildings_inventory_save_counter", Counter(farm, kBuildingsInventorySaveCounterKey)}};
  });
  return JsonReply(answer);
}

Reply GeneralTables() {
  // Built on the first call and reused, as the answer is the same for every caller.
  static const json answer = {{"building_level_info", BuildingLevelTable()},
                              {"farm_cert_stars_info", FarmCertStarsTable()},
                              {"game_type_leagues_info", GameTypeLeaguesTable()}};
  return JsonReply(answer);
}

}  // namespace

json BuildingLevelTable() {
  json table = {{"building_level_info_version_counter", kBuildingLevelInfoVersion}};
  for (const KindPlan& plan : KindPlans()) {
    json constructions = json::array(), stats = json::array();
    // Each kind's two lists get one entry per range in the same order, so entry i of both carries
    // the same to_level.
    for (int range = 0; range < static_cast<int>(std::size(kToLevels)); ++range) {
      constructions.push_back(Construction(plan, range));
      stats.push_back(Stats(plan, range));
    }
    table[plan.field] = {{"construction_levels_info", std::move(constructions)}, {"building_stats", std::move(stats)}};
  }
  return table;
}

json NewBuildingRecord(int building_type, int building_slot_index, int building_skin_id) {
  return {{"building_type", building_type},
          {"building_slot_index", building_slot_index},
          {"building_skin_id", building_skin_id},
          {"level", 0},
          {"construction_start_time", ""},
          {"construction_end_time", ""},
          {"in_construction", false}};
}

json& FarmUserRecordIn(Records& doc, const std::string& userId) {
  json& record = doc.At(kSectionKey, kUsersName, userId);
  // Any value that is not an object is replaced by a new farm. FindFarmUserRecord reports such a
  // value as no record, so the two agree on when a farm exists.
  if (!record.is_object()) record = NewFarmRecord();
  return record;
}

const json* FindFarmUserRecord(const Records& doc, const std::string& userId) {
  const json* record = doc.Find(kSectionKey, kUsersName, userId);
  return record && record->is_object() ? record : nullptr;
}

// Returns the first match, as a pointer into the buildings array. Adding a building can move the
// array's elements, so look the building up again afterwards. A record without a kind or slot
// reads as -1 and matches no real place.
json* FindFarmBuilding(json& farm, int building_type, int building_slot_index) {
  auto it = farm.find(kFarmBuildingsKey);
  if (it == farm.end() || !it->is_array()) return nullptr;
  for (json& building : *it) {
    if (building.is_object() && building.value("building_type", -1) == building_type &&
        building.value("building_slot_index", -1) == building_slot_index)
      return &building;
  }
  return nullptr;
}

// Call it in the same Update as the change it counts, so that both are kept or neither is. A
// missing counter starts from 0 and becomes 1.
int RaiseFarmCounter(json& farm, const char* counterKey) {
  int next = Counter(&farm, counterKey) + 1;
  farm[counterKey] = next;
  return next;
}

void AddFarmFieldsToAppUser(const Records& doc, const std::string& userId, json& appUser) {
  const json* farm = FindFarmUserRecord(doc, userId);
  json& user = appUser["pellowvarne_user"];
  user["buildings_state_save_counter"] = Counter(farm, kBuildingsStateSaveCounterKey);
  user["buildings_inventory_save_counter"] = Counter(farm, kBuildingsInventorySaveCounterKey);
  // The three versions are the same constants the tables carry, so this record and the tables
  // can't disagree.
  appUser["general_building_level_info_version_counter"] = kBuildingLevelInfoVersion;
  appUser["farm_cert_stars_info_version_counter"] = kFarmCertStarsTableVersion;
  appUser["game_type_leagues_info_version_counter"] = kGameTypeLeaguesTableVersion;
  AddJumpingAreaFieldsToAppUser(doc, userId, appUser);
  AddBuildingRevenueFieldsToAppUser(doc, userId, appUser);
}

void RegisterFarmRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, FarmRouteOptions options) {
  // The default has to be filled in before the handler below copies nowMs; calling an empty
  // std::function throws.
  if (!options.nowMs) options.nowMs = UnixMsNow;
  State& state = server.state();
  AddSignedInAppRoute(server, gate, farm::kUserBuildingsInfoPath,
                      [&state, now = options.nowMs](const Request&, const RoadCaller& c) {
                        // The clock is read on each request, not once at registration.
                        return UserBuildings(state, c, now());
                      });
  AddSignedInAppRoute(server, gate, farm::kGeneralBuildingLevelInfoPath,
                      [](const Request&, const RoadCaller&) { return GeneralTables(); });
  AddSignedInAppRoute(server, gate, farm::kUserBuildingSkinsInventoryPath,
                      [&state](const Request&, const RoadCaller& c) { return UserBuildingSkins(state, c); });
}

}  // namespace sheep::server

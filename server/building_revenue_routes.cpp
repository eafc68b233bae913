/*
 * Pays out what a revenue building has earned since its last collection. A table of kinds drives
 * both the collect route and the collection times shown in the app-user record. A collection
 * settles finished constructions, works out the amount from the stored time and the building's
 * level, credits the app account and stores the new time, all in one state update. The payment and
 * the restarted clock therefore belong to the same change.
 */
#include "server/building_revenue_routes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/base/date_time.h"
#include "protocol/building_economy.h"
#include "protocol/farm.h"
#include "server/app_route_helpers.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/farm_state.h"

namespace sheep::server {

namespace {

using nlohmann::json;
namespace wire = protocol::building_economy;
namespace farm_wire = protocol::farm;

// One row per building kind. timeKey names the collection time both in the farm record and in the
// app-user record, so changing it affects stored data and clients alike.
struct RevenueKind {
  int kind;
  const char* rateStat;
  const char* capacityStat;
  const char* timeKey;
  const char* currency;
};

constexpr RevenueKind kRevenueKinds[] = {
    {8, farm_wire::kStatGemMineRevenuePerDay, farm_wire::kStatGemMineRevenueCapacity, "last_time_gem_mine_collected",
     "gem"},
    {9, farm_wire::kStatTollBoothRevenuePerDay, farm_wire::kStatTollBoothRevenueCapacity,
     "last_time_toll_booth_money_collected", "cash"},
    {10, farm_wire::kStatHotelRevenuePerDay, farm_wire::kStatHotelRevenueCapacity, "last_time_hotel_money_collected",
     "cash"},
};

// Null for a kind outside the table, such as 7, which the route refuses with 400. The pointer is
// to static data, so it can be used inside the update.
const RevenueKind* FindRevenueKind(int kind) {
  for (const RevenueKind& k : kRevenueKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// The first record of the kind, any slot.
const json* FirstOfKind(const json& farm, int kind) {
  auto it = farm.find(kFarmBuildingsKey);
  if (it == farm.end() || !it->is_array()) return nullptr;
  for (const json& building : *it)
    if (building.is_object() && building.value("building_type", -1) == kind) return &building;
  return nullptr;
}

// No value for a missing, empty or unreadable time, which Collect treats as a clock not yet
// started. The parsed time is taken as UTC, matching the Unix milliseconds it is compared with.
std::optional<int64_t> TimeMs(const json& farm, const char* key) {
  const std::string text = farm.value(key, std::string());
  if (text.empty()) return std::nullopt;
  auto parsed = eng::DateTime::ParseIso8601(text);
  if (!parsed) return std::nullopt;
  return parsed->WithKind(eng::DateTime::Kind::Utc).ToUnixMs();
}

// Pays the waiting amount and restarts the clock; before the first purchase
// nothing waits and the clock stays unset.
json Collect(json& farm, json& account, const RevenueKind& kind, int64_t now) {
  json updated = json::array();
  const std::optional<int64_t> last = TimeMs(farm, kind.timeKey);
  const json* building = FirstOfKind(farm, kind.kind);
  if (!last || !building) return {{"updated_currency_info", updated}, {wire::kCollectionTimePath, ""}};
  const json* table = BuildingTableFor(kind.kind);
  const int level = building->value("level", 0);
  // The stats of the level found now apply to the whole time since the last collection.
  const double amount = EarnedRevenue(now - *last, BuildingStatValue(*table, level, kind.rateStat),
                                      BuildingStatValue(*table, level, kind.capacityStat));
  if (amount > 0) CreditCurrency(account, kind.currency, eng::Decimal::FromDouble(amount), updated);
  const std::string collected = eng::DateTime::FromUnixMs(now).ToIso8601();
  // This text is what the next collection reads back through TimeMs, and the caller gets the same
  // string.
  farm[kind.timeKey] = collected;
  return {{"updated_currency_info", updated}, {wire::kCollectionTimePath, collected}};
}

Reply CollectRevenue(State& state, const Request& request, const RoadCaller& caller, int64_t now) {
  const std::optional<int> kind = WholeNumber(request.Field(farm_wire::kFieldBuildingType));
  const std::optional<int> slot = WholeNumber(request.Field(farm_wire::kFieldBuildingSlotIndex));
  const RevenueKind* revenue = kind ? FindRevenueKind(*kind) : nullptr;
  if (!revenue || !slot) return ErrorAnswer(400, wire::kCodeNotARevenueBuilding, "not a revenue building");
  // Only the building's own place collects; any other slot changes nothing.
  if (*slot != 0) return JsonReply({{"updated_currency_info", json::array()}, {wire::kCollectionTimePath, ""}});
  const std::string appId = request.Field(protocol::kFieldAppId);
  json answer;
  bool kept = state.Update([&](Records& doc) {
    json& farm = FarmUserRecordIn(doc, caller.user_id);
    // Must precede Collect, which takes the level straight from the building record, so that an
    // upgrade finished by now counts.
    SettleFinishedConstructions(farm, now);
    json& account = AppAccountRecordIn(doc, caller.user_id, appId);
    // Crediting needs an object to write into, so an account record of another type is replaced by
    // an empty one.
    if (!account.is_object()) account = json::object();
    answer = Collect(farm, account, *revenue, now);
  });
  if (!kept) return NotKeptAnswer();
  return JsonReply(answer);
}

}  // namespace

// At 24 a day with capacity 10, six hours (21,600,000 ms) earn 6, ninety minutes earn 1.5 and pay
// 1, and twelve hours earn 12 but pay 10. A last collection later than now gives a negative time
// and pays 0. The floor comes after the cap, so a fractional capacity also pays whole units.
double EarnedRevenue(int64_t elapsedMs, double perDay, double capacity) {
  if (perDay <= 0 || elapsedMs <= 0) return 0;
  // Multiplied before dividing, so a period's exact end counts whole.
  const double earned = static_cast<double>(elapsedMs) * perDay / 86'400'000.0;
  return std::floor(std::min(earned, capacity));
}

void AddBuildingRevenueFieldsToAppUser(const Records& doc, const std::string& userId, json& appUser) {
  const json* farm = FindFarmUserRecord(doc, userId);
  json& user = appUser["pellowvarne_user"];
  // A user without a farm record still gets all the keys, with empty strings.
  for (const RevenueKind& kind : kRevenueKinds) user[kind.timeKey] = farm ? farm->value(kind.timeKey, "") : "";
}

void RegisterBuildingRevenueRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                                   BuildingEconomyRouteOptions options) {
  if (!options.nowMs) options.nowMs = UnixMsNow;
  auto now = options.nowMs;
  State& state = server.state();
  AddSignedInAppRoute(server, gate, wire::kCollectBuildingRevenuePath, [&state, now](const Request& r, const RoadCaller& c) {
    return CollectRevenue(state, r, c, now());
  });
}

}  // namespace sheep::server

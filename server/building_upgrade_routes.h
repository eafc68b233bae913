#pragma once
// The building purchases (application server, signed in): the next level's
// construction, priced from the same level table the general-tables answer
// carries and timed on the server's clock, and its finish at once for gems.
// Both take currencies from the caller's app account, all or nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/currency_ledger.h"
#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct BuildingEconomyRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; the system clock when empty
};

void RegisterBuildingUpgradeRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                                   BuildingEconomyRouteOptions options = {});

// The level table of an upgradable kind (1 to 6, 8 to 10); none for any other.
const nlohmann::json* BuildingTableFor(int building_type);

struct UpgradeQuote {
  bool can_upgrade = false;
  int min_farm_house_level = 0;
  double seconds = 0;
  CurrencyAmounts price;
};
// What the level after `level` costs and takes, read from the kind's table.
UpgradeQuote QuoteUpgrade(const nlohmann::json& table, int level);
// The stat at that level of the kind's table; 0 without one.
double BuildingStatValue(const nlohmann::json& table, int level, const std::string& stat_name);
// Gems that end a construction with that many seconds left.
double FinishUpgradeGemCost(double remaining_seconds);
// Constructions of a farm record whose end is not after now take their level;
// true when one did.
bool SettleFinishedConstructions(nlohmann::json& farm, int64_t nowMs);
// Adds a level-0 record for every place of the farm that has none: slot 0 of
// each upgradable kind but the extra building, and the extra building slots
// the farm house opens. True when it added one.
bool AddFarmPlaces(nlohmann::json& farm);
// The farm as of now: finished constructions settled and opened places added
// (which raises the buildings' save counter, so a copy without them is stale).
// True when the record changed.
bool SettleFarm(nlohmann::json& farm, int64_t nowMs);

}  // namespace sheep::server

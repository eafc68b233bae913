#pragma once
// The revenue of the gem mine, the toll booth and the hotel (application
// server, signed in): each earns its daily rate continuously from its last
// collection, up to its capacity, both stats of its level. The collection
// times live in the farm record under the app-user record's names.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/building_upgrade_routes.h"
#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

void RegisterBuildingRevenueRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                                   BuildingEconomyRouteOptions options = {});

// What a revenue building has earned in `elapsedMs` at `perDay`: whole units,
// at most `capacity`.
double EarnedRevenue(int64_t elapsedMs, double perDay, double capacity);

// The three collection times into pellowvarne_user (empty until the first purchase).
void AddBuildingRevenueFieldsToAppUser(const Records& doc, const std::string& userId,
                                       nlohmann::json& appUser);

}  // namespace sheep::server

#pragma once
// The light-bulb cabinet repair (application server, signed in): a broken
// cabinet is repaired for one light bulb and three simple screws, and its
// change time, kept in the app account, is set from the server's clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct LightBulbCabinetRouteOptions {
  std::function<int64_t()> nowMs;  // Unix milliseconds; the system clock when empty
};

void RegisterLightBulbCabinetRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                                    LightBulbCabinetRouteOptions options = {});

// The change time into pellowvarne_user (empty before the first repair).
void AddLightBulbCabinetFieldsToAppUser(const nlohmann::json& account, nlohmann::json& appUser);

}  // namespace sheep::server

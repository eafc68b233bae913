#pragma once
// The farm's fetches (application server, signed in; empty forms): the
// caller's buildings, the general tables (building level table with the
// certificate and league tables) and the caller's building skins. The user is
// always the verified token's; nothing the client sends changes an answer.
// The per-user state they read is in server/farm_state.h.
#include <cstdint>
#include <functional>
#include <memory>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct FarmRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; the system clock when empty
};

// Routes go through `gate` when one is given (control scripts, at-most-once rule).
// The buildings fetch answers the farm as of now: finished constructions
// settled and every opened place with its record.
void RegisterFarmRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr, FarmRouteOptions options = {});

// The version the building level table carries; the app-user record names it.
inline constexpr int kBuildingLevelInfoVersion = 1;
// The building level table of the nine upgradable kinds.
nlohmann::json BuildingLevelTable();

}  // namespace sheep::server

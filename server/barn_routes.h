#pragma once
// The sheep barn (application server, signed in): the caller's barn sheep
// and owned sheep skins, and the skin change of one sheep. The change takes
// only a skin the caller owns (the default skin always) into a slot that is
// open: below the barn's sheep capacity at its level, or a premium slot for a
// premium account. The per-user state is in server/farm_state.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/local_server.h"
#include "server/road_routes.h"
#include "server/state.h"

namespace sheep::server {

struct BarnRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; the system clock when empty
};

// Routes go through `gate` when one is given (at-most-once rule).
void RegisterBarnRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr, BarnRouteOptions options = {});

// Whether slot `sheep_index` of a barn is open for that capacity and premium state.
bool SheepSlotOpen(int sheep_index, double capacity, bool premium);

// The barn's two save counters into the app-user record's pellowvarne_user.
void AddBarnFieldsToAppUser(const Records& doc, const std::string& userId, nlohmann::json& appUser);

}  // namespace sheep::server

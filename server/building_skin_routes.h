#pragma once
// The building skin change (application server, signed in): a building of
// the caller's farm takes a skin of its kind that the caller owns, or the
// kind's default skin. The jumping area's fence has its own call.
#include <memory>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

// Routes go through `gate` when one is given (at-most-once rule).
void RegisterBuildingSkinRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr);

}  // namespace sheep::server

#pragma once
// The objectives' own routes (application server, signed in): the list, and
// the two collects that pay through the ledger in the same change that marks
// them taken.
#include <cstdint>
#include <functional>
#include <memory>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct DailyObjectiveRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; the system clock when unset
};

void RegisterDailyObjectiveRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                                  DailyObjectiveRouteOptions options = {});

}  // namespace sheep::server

#pragma once
// Every route of the local server, as the server program and the tests set it up.
#include <memory>

#include "server/ad_reward_routes.h"
#include "server/local_server.h"
#include "server/purchase_routes.h"
#include "server/road_routes.h"

namespace sheep::server {

// Returns the road's gate, through which every route goes.
std::shared_ptr<RoadGate> RegisterAllRoutes(LocalServer& server, RoadRouteOptions options = {},
                                            PurchaseRouteOptions purchases = {}, AdRewardRouteOptions ads = {});

}  // namespace sheep::server

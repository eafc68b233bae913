#pragma once
// The feature tutorials' finished states (application server, signed in;
// protocol/tutorials.h): the caller's states read, or one set and answered with all of
// them. The state keeps one record per user of the known tutorial names; a
// name it does not know is refused, so a client cannot grow the record.
#include <memory>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

void RegisterTutorialRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate);

}  // namespace sheep::server

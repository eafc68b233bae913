#pragma once
// The paid continue of a mini-game (application server, signed in; path and
// fields in protocol/game_sessions.h). The continue belongs to the caller's
// game session: the server prices it by the continues that session already
// took, three at most, and takes the gems from the caller's app account, all
// or nothing. Each continue number of a session is paid once, whatever order
// stored retries arrive in; a repeated request id gets the first answer
// through the road's gate.
#include <cstdint>
#include <functional>
#include <memory>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct GameContinueRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; the system clock when empty
};

void RegisterGameContinueRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                                GameContinueRouteOptions options = {});

}  // namespace sheep::server

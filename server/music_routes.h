#pragma once
// The temporary unlock of advanced music (application server, signed in):
// its end lives on the caller's app account, on the server's clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct MusicRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; the system clock when unset
};

void RegisterMusicRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, MusicRouteOptions options = {});

// The unlock's end into the app-user record's pellowvarne_user (empty when
// the account never unlocked).
void AddMusicFieldsToAppUser(const nlohmann::json& account, nlohmann::json& appUser);

}  // namespace sheep::server

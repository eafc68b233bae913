#pragma once
// Trash props (application server, signed in): the number of props a user
// has to clear, handed out afresh once per spawn period, and the clearing of
// one for a reward. Both live in the farm record.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct TrashRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; the system clock when unset
};

void RegisterTrashRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, TrashRouteOptions options = {});

// The count and the last spawn check into the app-user record's
// pellowvarne_user; nothing before the first count.
void AddTrashFieldsToAppUser(const Records& doc, const std::string& userId, nlohmann::json& appUser);

}  // namespace sheep::server

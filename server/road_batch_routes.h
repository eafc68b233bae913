#pragma once
// The road batch build (application server, signed in): one batch built with
// one unused RoadBatch award, when it joins the farm's road or a built batch
// and its map area is open. The built batches live in the farm record under
// opened_road_batches_blob, one entry per batch.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct RoadBatchRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; the system clock when empty
};

void RegisterRoadBatchRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, RoadBatchRouteOptions options = {});

// opened_road_batches_blob into user_cert_stars_info; after AddCertFieldsToAppUser,
// which writes that object anew.
void AddRoadBatchFieldsToAppUser(const Records& doc, const std::string& userId, nlohmann::json& appUser);

}  // namespace sheep::server

#pragma once
// The certificate calls (application server, signed in): a certificate's next
// star bought from the caller's app account at the price of the star-level
// table, and the decoration skins that star-map awards grant. The stars live
// in the farm record under user_cert_stars_info (the six star fields of the
// app-user record), the owned decoration skins under decoration_skins.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct CertRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; the system clock when empty
};

// A star is sold only when the farm, as of now, reaches every need of its level.
void RegisterCertRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, CertRouteOptions options = {});

// user_cert_stars_info, and the decoration skins' counter into pellowvarne_user.
void AddCertFieldsToAppUser(const Records& doc, const std::string& userId, nlohmann::json& appUser);

}  // namespace sheep::server

#pragma once
// The certificate calls (application server, signed in): a certificate's next
// star bought from the caller's app account at the price of the star-level
// table, and the decoration skins that star-map awards grant. The stars live
// in the farm record under user_cert_stars_info (the six star fields of the
// app-user record), the owned decoration skins under decoration_skins.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

void RegisterCertRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate);

// user_cert_stars_info, and the decoration skins' counter into pellowvarne_user.
void AddCertFieldsToAppUser(const Records& doc, const std::string& userId, nlohmann::json& appUser);

}  // namespace sheep::server

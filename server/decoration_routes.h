#pragma once
// The decoration calls (application server, signed in): the owned decoration
// skins, the placed decorations and the two changes of one placed decoration.
// The farm record keeps the owned skins under decoration_skins (with
// decorations_inventory_save_counter) and the placed ones under
// placed_decorations (with decorations_state_save_counter).
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

void RegisterDecorationRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate);

// decorations_state_save_counter into pellowvarne_user.
void AddDecorationFieldsToAppUser(const Records& doc, const std::string& userId, nlohmann::json& appUser);

}  // namespace sheep::server

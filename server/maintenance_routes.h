#pragma once
// The local server's maintenance entries. They are kept in the state and
// answered by the general-info route of both server kinds, after any entries
// kept with the rest of the general info (SetGeneralInfo). Tests set them with
// SetMaintenanceEntries, a prepared state file holds them, and with the control
// path open a script sets them over the wire:
//   POST identity base + /_control/maintenance   entries  a JSON list of entry objects
// An entry names its server by server_domain (protocol/maintenance.h): for this
// stand-in "127.0.0.1:PORT/web1" and so on, with the "http://" prefix.
#include <memory>
#include <nlohmann/json.hpp>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

inline constexpr const char* kMaintenanceControlPath = "/_control/maintenance";
inline constexpr const char* kFieldMaintenanceEntries = "entries";

// Replaces the entries. False, with the state as it was, when `entries` is not
// a list of objects or the state could not keep them.
bool SetMaintenanceEntries(State& state, const nlohmann::json& entries);
// The entries kept in the state; an empty list when there are none.
nlohmann::json MaintenanceEntries(const Records& doc);

// The control route, when the gate's control path is open.
void RegisterMaintenanceRoutes(LocalServer& server, const std::shared_ptr<RoadGate>& gate);

}  // namespace sheep::server

/*
 * Keeps the maintenance entries as one JSON list in the state and, when the gate's control path is
 * open, adds a route that replaces that list. The same list-of-objects test guards the route, the
 * write and the read.
 */
#include "server/maintenance_routes.h"

#include <string>

namespace sheep::server {

namespace {

using nlohmann::json;

constexpr const char* kSectionKey = "maintenance_routes";

// An empty list passes, which is how the entries are cleared.
bool IsListOfObjects(const json& entries) {
  if (!entries.is_array()) return false;
  for (const json& entry : entries)
    if (!entry.is_object()) return false;
  return true;
}

}  // namespace

bool SetMaintenanceEntries(State& state, const json& entries) {
  if (!IsListOfObjects(entries)) return false;
  return state.Update([&](Records& doc) { doc.At(kSectionKey, "entries", "list") = entries; });
}

json MaintenanceEntries(const Records& doc) {
  const json* entries = doc.Find(kSectionKey, "entries", "list");
  return entries && IsListOfObjects(*entries) ? *entries : json::array();
}

void RegisterMaintenanceRoutes(LocalServer& server, const std::shared_ptr<RoadGate>& gate) {
  if (!gate || !gate->control()) return;
  State& state = server.state();
  server.AddIdentityRoute(
      kMaintenanceControlPath,
      gate->Guard(LocalServer::Kind::Identity, [&state](const Request& request) {
        // With exceptions off, bad JSON gives a discarded value, which is no array and so ends in
        // the 400 below.
        json entries = json::parse(request.Field(kFieldMaintenanceEntries), nullptr, false);
        if (!IsListOfObjects(entries))
          return ErrorAnswer(400, "bad_control", "entries is a JSON list of entry objects");
        if (!SetMaintenanceEntries(state, entries)) return NotKeptAnswer();
        return JsonReply({{"ok", true}, {"count", entries.size()}});
      }),
      {.postOnly = true});
}

}  // namespace sheep::server

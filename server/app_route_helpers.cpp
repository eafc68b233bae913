/*
 * Turns a stored refusal into a reply and wraps handlers so that they run with a verified caller,
 * with or without a gate.
 */
#include "server/app_route_helpers.h"

#include <utility>

#include "server/identity_routes.h"

namespace sheep::server {

Reply ErrorAnswer(const Refusal& refusal) { return ErrorAnswer(refusal.status, refusal.code, refusal.message); }

Handler SignedInHandler(State& state, const std::shared_ptr<RoadGate>& gate, LocalServer::Kind kind,
                        CallerHandler handler) {
  // Without a gate the caller is still verified; only what the gate adds falls away.
  if (!gate) return VerifiedRoute(state, std::move(handler));
  CallerCheck check = [](const State& s, const Request& r) { return VerifyRequestCaller(s, r); };
  return gate->Guard(kind, std::move(check), std::move(handler));
}

void AddSignedInAppRoute(LocalServer& server, const std::shared_ptr<RoadGate>& gate, std::string path,
                         CallerHandler handler) {
  // POST only, so a plain GET cannot trigger a change.
  server.AddAppRoute(std::move(path), SignedInHandler(server.state(), gate, LocalServer::Kind::App, std::move(handler)),
                     RouteOptions{.postOnly = true});
}

}  // namespace sheep::server

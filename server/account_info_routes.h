#pragma once
// The local server's side of two small reports of a signed-in client:
//   push token (website)  keeps the digest of the device's push token for the
//                         caller, never the token, and answers success;
//   country (website)     answers the caller's country id. The stand-in only
//                         serves loopback callers, whose address names no
//                         country, so the region hint decides; the country is
//                         kept in the caller's user record.
#include <cstddef>
#include <memory>
#include <string>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

// Routes go through `gate` when one is given (control scripts, at-most-once rule).
void RegisterAccountInfoRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr);

// How many push tokens are kept for the user, and whether this one is among them.
size_t PushTokenCount(const State& state, const std::string& userId);
bool PushTokenKept(const State& state, const std::string& userId, const std::string& token);

}  // namespace sheep::server

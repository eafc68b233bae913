#pragma once
// The website server's account calls that need no signed-in caller:
//   guest sign-in   creates a guest user and answers its guest refresh token,
//                   which the road's guest-token renewal then exchanges for
//                   guest access tokens.
// Users are kept in the state ("accounts.users"), refresh tokens as digests
// only (AddGuest of the road).
#include <memory>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

// Routes go through `gate` when one is given (control scripts).
void RegisterAccountRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr);

// How many users the state holds, and whether `userId` is a guest (tests, tools).
size_t UserCount(const State& state);
bool IsGuestUser(const State& state, const std::string& userId);

}  // namespace sheep::server

#pragma once
// Account deletion on the website (website base, signed in):
//   nonce (POST)             a one-time nonce bound to the caller, short-lived;
//                            kept in memory as a digest only
//   complete deletion (POST) spends a nonce; needs the confirmation value and a
//                            random number from 1000 to 9999; holds the whole
//                            account for deletion and answers a request reference
//   app deletion (POST)      spends a nonce; needs the confirmation value and the
//                            app id; holds that app account for deletion
//   status page (GET)        a deletion request's state, by its reference and
//                            user id
// A held account or app account is reported by the user check as set for
// deletion; asking again answers the already-held error codes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct AccountDeletionRouteOptions {
  int64_t nonceLifetimeSeconds = 300;
  // Unix ms; default: the system clock.
  std::function<int64_t()> nowMs;
};

// Routes go through `gate` when one is given (control scripts, at-most-once rule).
void RegisterAccountDeletionRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr,
                                   AccountDeletionRouteOptions options = {});

// A deletion request as kept (tests, tools).
struct DeletionRequest {
  std::string user_id;
  std::string app_id;  // empty for a complete deletion
  std::string state;
  std::string display;
};
std::optional<DeletionRequest> FindDeletionRequest(const State& state, const std::string& reference);

}  // namespace sheep::server

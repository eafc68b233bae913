#pragma once
// The identity service of the local server (identity base):
//   sign-in with a custom token   -> identity token, refresh token, lifetime
//   sign-in with a provider       -> the same, for the uid linked to the
//     credential                     provider's user (made at its first sign-in)
//   token refresh                 -> a new identity token for a refresh token
//   sign-out                      -> the refresh token is revoked
// Identity and custom tokens are HMAC-SHA256-signed JWTs (HS256) with an
// expiry. The signing key is made at random the first time a state needs one
// and kept in that state; it is never logged or answered. Refresh tokens are
// kept as SHA-256 digests only. Provider credentials are those of the
// stand-in providers (protocol/identity.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/clock.h"
#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct IdentityOptions {
  int64_t idTokenLifetimeSeconds = 3600;
  int64_t customTokenLifetimeSeconds = 3600;
  // Unix seconds; default: the system clock.
  std::function<int64_t()> now;
};

// A custom token for `uid`, for the website's routes that sign a player in
// (the client hands it to the identity service).
std::string MintCustomToken(State& state, std::string_view uid, int64_t lifetimeSeconds = 3600,
                            int64_t now = UnixSecondsNow());
// The uid of an identity token this state's key signed, while it has not expired.
std::optional<std::string> VerifyIdToken(const State& state, std::string_view idToken, int64_t now = UnixSecondsNow());

// The caller of an app or website route: an identity token verified by
// VerifyIdToken (its uid is the user id), else a guest access token of the
// road. Stand-in tokens and linked identity users are not taken here.
std::optional<RoadCaller> VerifyRequestCaller(const State& state, const Request& request,
                                              int64_t now = UnixSecondsNow());
// SignedInRoute with VerifyRequestCaller.
Handler VerifiedRoute(State& state, CallerHandler handler);

// Routes go through `gate` when one is given (control scripts).
void RegisterIdentityRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr,
                            IdentityOptions options = {});

}  // namespace sheep::server

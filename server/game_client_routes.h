#pragma once
// Game-client credentials on the application server:
//   - the credentials call (signed in): a new client id for the caller and app,
//     its secret and the month that enters the key;
//   - OpenGameClientForm, for the game-play routes: a wrapped form (outer
//     client id + payload) becomes the caller's inner fields once the client
//     is the caller's, the payload opens under the rebuilt key, its time is
//     near the server's and its counter is new.
// A client's secret is never stored: it is an HMAC of the client id under a
// server key kept in the state, so the state holds no secret of a client.
// Per client the state keeps its user, app id, month and highest counter seen.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct GameClientRouteOptions {
  // The server's clock in Unix ms; the system clock when empty.
  std::function<int64_t()> nowMs;
};

void RegisterGameClientRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr,
                              GameClientRouteOptions options = {});

// How far a wrapped form's time may lie from the server's.
inline constexpr int64_t kGameClientTimeWindowMs = 5 * 60 * 1000;

struct GameClientForm {
  std::string client_id;
  int64_t request_nonce = 0;
  int64_t time_ms = 0;
  Fields fields;  // the caller's own, without the time, counter and inner client id
  std::string Field(std::string_view name) const;  // "" when absent
};

struct OpenedGameClientForm {
  std::optional<GameClientForm> form;
  Reply refusal;  // when there is no form: the answer to give
};

// Records the counter as used when the form opens.
OpenedGameClientForm OpenGameClientForm(State& state, const Request& request, const RoadCaller& caller,
                                        int64_t nowMs);

// Whether `nonce` may follow `highest`, the latest counter seen so far (0: none).
// Counters may skip (a form made but never sent) and start at 1 again after
// the top; "later" is counted around that ring.
bool GameClientNonceFollows(int64_t highest, int64_t nonce);

}  // namespace sheep::server

#pragma once
// The mini-games on the application server (signed in, the caller's own
// records only; paths and fields in protocol/game_sessions.h):
//   - the game session: opens a session of a game type for the caller and
//     answers its key; the state keeps the key's digest, its type, its
//     server time and whether a submission took it;
//   - the submission: the wrapped form opens through OpenGameClientForm; the
//     key must be the caller's, of the same type, unexpired and untaken; the
//     times must fit the time the server measured since the session opened
//     and the score what the type's rules allow in the play time
//     (server/game_score_caps.h); a refused submission changes nothing, its
//     session included. A game of enough play time and
//     score counts: it changes the type's score record, its league points and
//     the save counter; the first counted game of a league type on a score
//     day also pays cash into the caller's app account;
//   - the score fetch: all six types, a default entry for a type not played.
// A repeated request id gets the first answer through the road's gate.
// Score dates are 00:00 UTC of the server's day; league points are monthly
// and the day's earned points start again on each score day.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct GameSessionRouteOptions {
  // The server's clock in Unix ms; the system clock when empty.
  std::function<int64_t()> nowMs;
};

// Routes go through `gate` when one is given (control scripts, at-most-once rule).
void RegisterGameSessionRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr,
                               GameSessionRouteOptions options = {});

// How long an opened session may wait for its submission.
inline constexpr int64_t kGameSessionLifetimeMs = 12 * 60 * 60 * 1000;
// Cash paid for the first counted game of a league type on a score day.
inline constexpr const char* kTodayFirstGameCashAmount = "100";

// The scores' part of the app-user record: pellowvarne_user's
// game_scores_state_save_counter and last_time_monthly_leagues_wiped (the
// start of the server's month, 00:00 UTC).
void AddGameScoreFieldsToAppUser(const Records& doc, const std::string& userId, int64_t nowMs,
                                 nlohmann::json& appUser);

// ---- Continue with gems (game_continue_routes.cpp) ----
// Within a change of the state: the caller's unexpired session of that
// key, whether or not a submission took it; none for any other key.
nlohmann::json* FindOpenGameSession(Records& doc, const std::string& userId, const std::string& sessionKey,
                                    int64_t nowMs);
// The game type a session record was opened for; -1 when it holds none.
int GameSessionType(const nlohmann::json& session);
// ---- end of Continue with gems ----

}  // namespace sheep::server

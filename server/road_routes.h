#pragma once
// The local server's side of the request road:
//   - guest-token renewal (website base), which issues a guest access token
//     for a guest refresh token;
//   - the verified caller of a request: the user is taken from its identity
//     token or guest access token, and a user-id field naming anyone else is
//     refused;
//   - the at-most-once rule: a request id is applied once; the same request
//     again gets the kept answer (failures of the server itself, 5xx, are not
//     kept, so a retry can still succeed). Answers are rows of the state,
//     written in the transaction of the change they guard, and outlast a
//     restart (State bounds how long and how many).
//     A kept answer is the caller's own: signed-in routes check the caller
//     first and keep answers by user, and each answer is bound to the fields
//     of its request (all but the tokens, which are renewed between tries):
//     the same id with other fields is refused (409);
//   - a test-only control path (off unless asked for) that scripts per-path
//     delays, dropped connections, statuses and bodies.
// Routes go through a RoadGate to get the last two; Guard wraps a handler, and
// the handler's changes are one transaction that a refusal (an answer of 400
// or more) rolls back.
// Tokens are kept in the state as SHA-256 digests only.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "server/local_server.h"

namespace sheep::server {

struct RoadRouteOptions {
  bool control = false;  // the test-only control path
};

// Control path, on the identity base. Form fields:
//   action   "script" or "clear" (clear also ends delayed answers at once)
//   server   "website", "app" or "identity"; path   the route's path below the base
//   delay_ms wait before answering (any length, to go past the client's time-out)
//   drop     "1": close the connection instead of answering (the route does not run)
//   after_apply "1" with drop: the route runs first, then the connection closes
//            without its answer (an applied request whose answer was lost)
//   status, body   answer with these instead of the route
//   times    how many requests the script applies to (default: all)
inline constexpr const char* kControlPath = "/_control";

struct RoadCaller {
  std::string user_id;
  bool guest = false;
};

using CallerCheck = std::function<std::optional<RoadCaller>(const State&, const Request&)>;
using CallerHandler = std::function<Reply(const Request&, const RoadCaller&)>;

// Lives no longer than the server whose state it was given.
class RoadGate : public std::enable_shared_from_this<RoadGate> {
 public:
  struct Script {
    int delayMs = 0;
    bool drop = false;
    bool dropAfterApply = false;
    std::optional<int> status;
    std::optional<std::string> body;
    int times = -1;  // -1: every request
  };

  RoadGate(State& state, bool control);
  RoadGate(const RoadGate&) = delete;
  RoadGate& operator=(const RoadGate&) = delete;

  // A route behind the gate: who calls it (no check: anyone may) and what it does.
  struct Route {
    CallerCheck check;
    CallerHandler handler;
  };

  // The handler behind the control scripts and the at-most-once rule, for a
  // route anyone may call.
  Handler Guard(LocalServer::Kind kind, Handler handler);
  // The same for a signed-in route: the caller is checked as SignedInRoute
  // does before any kept answer is looked at, and answers are kept by caller.
  Handler Guard(LocalServer::Kind kind, CallerCheck check, CallerHandler handler);
  Reply Serve(LocalServer::Kind kind, const Request& request, const Route& route);

  bool control() const { return control_; }
  void SetScript(LocalServer::Kind kind, std::string path, Script script);
  // Drops every script and lets delayed answers go at once.
  void ClearScripts();

 private:
  std::optional<Script> TakeScript(LocalServer::Kind kind, const std::string& path);
  void Delay(int ms);
  Reply AtMostOnce(LocalServer::Kind kind, const Request& request, const Route& route);
  Reply AsOne(const std::function<Reply()>& run);
  Reply RunOnce(const KeptAnswerKey& key, const std::string& fields, const std::function<Reply()>& run);

  State& state_;
  const bool control_;
  std::mutex m_;
  std::condition_variable changed_;
  std::map<std::pair<LocalServer::Kind, std::string>, Script> scripts_;
  uint64_t clears_ = 0;
};

// Adds the renewal route (and the control path when asked) and returns the
// gate, for the routes of other features to go through.
std::shared_ptr<RoadGate> RegisterRoadRoutes(LocalServer& server, RoadRouteOptions options = {});

// The user of a request from its identity token (of this server's identity
// service or of the scripted stand-in, through LinkIdentityUser) or guest
// access token.
std::optional<RoadCaller> VerifyCaller(const State& state, const Request& request);

// A handler for signed-in calls: 401 when `check` finds no caller, 403 when
// the user-id field names another user than the token's.
Handler SignedInRoute(State& state, CallerCheck check, CallerHandler handler);
// SignedInRoute with VerifyCaller.
Handler AuthenticatedRoute(State& state, CallerHandler handler);

// Records of the stand-in: a guest and its refresh token, and the user id of
// an identity-service uid (without one, the uid is the user id). False when
// the state could not keep them.
bool AddGuest(State& state, const std::string& refreshToken, const std::string& userId);
// AddGuest within a change of the state.
void AddGuestTo(Records& doc, const std::string& refreshToken, const std::string& userId);
bool LinkIdentityUser(State& state, const std::string& uid, const std::string& userId);

}  // namespace sheep::server

#pragma once
// The website's pages as the in-app web view shows them, and the calls their
// functions make (website base, both servers):
//   start, news, privacy (GET)   small pages that say who is signed in (by the
//                                session cookie), link to each other, carry the
//                                page-to-app messages and declare the calls
//   elsewhere (GET)              a redirect to the start page on localhost, a
//                                loopback host that is not one of ours
//   state, user, sign-out (POST) the visitor's session
//   sign-in (POST)               a verified caller with its own user id and
//                                web-view key gets a new session
// Website sessions (these and the snap sign-in's) and web-view keys are kept
// here once: the state holds digests only, and a session is not bound to the
// server that made it.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

// Routes go through `gate` when one is given (control scripts, at-most-once rule).
void RegisterWebPagesRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr);

struct WebsiteSession {
  std::string user_id;
  std::optional<std::string> cookie_consent;  // as the sign-in call was given it
};

// A new session's cookie value.
std::string NewSessionToken();
// Within a change of the state.
void KeepWebsiteSession(Records& doc, const std::string& token, const WebsiteSession& session);
void DropWebsiteSession(Records& doc, const std::string& token);
std::optional<WebsiteSession> FindWebsiteSession(const State& state, const std::string& token);
// The session cookie's value a request carries; "" when none.
std::string SessionCookieOf(const Request& request);

// Each user's web-view key, kept where the user check keeps it.
void KeepWebviewKey(Records& doc, const std::string& userId, const std::string& key);
bool WebviewKeyMatches(const State& state, const std::string& userId, const std::string& key);

}  // namespace sheep::server

#pragma once
// The website's pages and calls for signing in through the phone's browser
// and for opening website pages already signed in (website base):
//   login client (GET)   a short-lived ticket: id, password, page part,
//                        security number, status check code, end time
//   sign-in page         GET: the page; POST: the player signs in there with a
//                        website account or as a new guest; the answer sends
//                        the player back through the app's own link scheme
//   status (POST)        whether the player signed in on the page
//   completion (POST)    once per ticket: a custom token (website account) or
//                        a guest refresh token, and a new web-view secret key
//   snap pass (POST)     signed in: a pass for the caller's web-view key; one
//                        use, short-lived, bound to the caller
//   snap sign-in (GET)   spends a pass and redirects, only to an own host
// Tickets and passes live in memory; passwords, keys and passes only as digests
// in the state, and no log line holds any of them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct WebsiteRouteOptions {
  int64_t loginClientLifetimeSeconds = 600;
  int64_t snapPassLifetimeSeconds = 60;
  // Where the sign-in page sends the player back to, by app id.
  std::map<std::string, std::string> appLinks = {{"com.tolvern.sheepflock", "sheepflock://app"}};
  // Hosts (and their subdomains) a snap sign-in may redirect to over https;
  // the stand-in's own origin is always allowed.
  std::vector<std::string> ownDomains = {"tolvern.com", "tolvern.app", "pellowvarne.com", "sheepflock.app"};
  // Unix ms; default: the system clock.
  std::function<int64_t()> nowMs;
};

// Routes go through `gate` when one is given (control scripts, at-most-once rule).
void RegisterWebsiteRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr,
                           WebsiteRouteOptions options = {});

// A website account the sign-in page accepts (tests, tools); false when not kept.
bool SetWebsiteAccount(State& state, const std::string& userName, const std::string& password,
                       const std::string& userId);

}  // namespace sheep::server

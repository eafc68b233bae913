#pragma once
// The latest supporters (application server, signed in; see
// protocol/supporters.h): the list anyone signed in reads, and show-my-name,
// which spends one of the account's showings through the request gate. The
// server checks the showings, the wait between two showings and the review
// state of the name asked for.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct SupporterRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; default: the system clock
};

void RegisterSupporterRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                             SupporterRouteOptions options = {});

// Showings earned (a purchase's reward, a test's setting) on the app account.
bool AddSupporterShowings(State& state, const std::string& userId, const std::string& appId, int showings);
// The review states of a user's names, kept with the website user record.
struct NameReviewStates {
  int user_name = 0, full_name = 0, visible_name = 0;
};
bool SetNameReviewStates(State& state, const std::string& userId, const NameReviewStates& states);

// The app-user record's showing counters and last show time.
void AddSupporterFieldsToAppUser(const nlohmann::json& account, nlohmann::json& appUser);

}  // namespace sheep::server

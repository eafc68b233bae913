#pragma once
// Premium daily gifts (application server, signed in): the claim pays one
// day's gifts for every day owed, once per 23 hours while premium and, after
// premium ended, for the days the ended subscription still owed. The server
// counts the days from its own records; the client's count is only a preview.
// A premium period whose end has passed becomes the last ended subscription
// wherever the account is read for premium (first call, purchase, claim).
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct PremiumGiftRouteOptions {
  std::function<int64_t()> nowMs;  // the system clock when empty
};

void RegisterPremiumGiftRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                               PremiumGiftRouteOptions options = {});

// Moves a premium period that ended by `nowMs` into the last ended
// subscription of the app account and clears the premium tier.
void EndLapsedPremium(nlohmann::json& account, int64_t nowMs);

// The days of gifts the account may collect at `nowMs`; 0 when nothing is due.
int64_t PremiumGiftDaysDue(const nlohmann::json& account, int64_t nowMs);

// The first call's gift fields: the last claim time (in the user record) and
// the last ended subscription.
void AddPremiumGiftFieldsToAppUser(const nlohmann::json& account, nlohmann::json& fields);

// A record of the stand-in, for a test or a prepared state: the app account's
// last ended subscription (ISO texts; empty leaves that end unknown).
bool SetEndedSubscription(State& state, const std::string& userId, const std::string& appId,
                          const std::string& startIso, const std::string& endIso);

}  // namespace sheep::server

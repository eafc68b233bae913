#pragma once
// The daily questions (application server, signed in): one answer saved per
// user, question and date, with a save counter raised by every save; the
// reload of all answers; and today's comparison built from the answers held:
// all players, the caller's country and the caller's friends. The privacy
// flags (server/daily_settings_routes.h) keep a player out of the first two
// or hide the player from friends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct DailyQuestionRouteOptions {
  std::function<int64_t()> nowMs;  // default: the system clock
};

void RegisterDailyQuestionRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr,
                                 DailyQuestionRouteOptions options = {});

// The save counter the app-user record carries.
void AddDailyQuestionFieldsToAppUser(const Records& doc, const std::string& userId, nlohmann::json& appUser);

// A friend as the comparison shows them; the picture address is served by the picture route.
struct DailyQuestionFriend {
  std::string user_id;
  std::string profile_name;
  std::string photo_url;
  std::string public_profile_url;
};
// The friends of `userId` from now on (tests, tools). False when not kept.
bool SetDailyQuestionFriends(State& state, const std::string& userId, const std::vector<DailyQuestionFriend>& friends);
// Who a country id belongs to, as the website record keeps it (tests, tools).
bool SetDailyQuestionCountry(State& state, const std::string& userId, int countryId);

}  // namespace sheep::server

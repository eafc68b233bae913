#pragma once
// Rewarded-ad rewards (application server; see protocol/ads.h): the rules
// and claim state, the claim, and the ad network's verification callback.
// The server alone decides what a claim is worth: the period's count, its
// limit, the free first claim and, for every other claim, one verified and
// unused callback of the caller for that currency. A callback is verified by
// its HMAC under the verification key and counts once, across restarts.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/ads.h"
#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct AdRewardRule {
  std::string currency_name;
  int type_id = 0;
  int frequency_minutes = 0;
  int collectable_times = 0;
  std::vector<int> collectable_amounts;
  bool first_one_free = false;
};

// The rules the server starts with.
std::vector<AdRewardRule> DefaultAdRewardRules();

struct AdRewardRouteOptions {
  std::string verificationKey = protocol::ads::kDefaultVerificationKey;
  std::vector<AdRewardRule> rules = DefaultAdRewardRules();
  std::function<int64_t()> nowMs;  // the system clock when empty
};

// The verification key of a settings file ({"ad_verification_key": ...}); the
// default when the file names none. None, with `error` set, when the file
// cannot be read.
std::optional<AdRewardRouteOptions> ReadAdRewardSettings(const std::filesystem::path& file, std::string* error);

void RegisterAdRewardRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, AdRewardRouteOptions options = {});

}  // namespace sheep::server

#pragma once
// Special-day, birthday and social-visit gifts (application server, signed
// in, through the request gate; see protocol/gifts.h). The server decides by
// its own clock which windows are open and pays each once, through the
// currency ledger, in the transaction that notes the claim.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct SpecialGiftRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; default: the system clock
};

void RegisterSpecialGiftRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate,
                               SpecialGiftRouteOptions options = {});

// What decides the windows: the account's start, the last claims (Min when
// never) and the birthday text ("yyyy-MM-dd", empty when not shared).
struct SpecialGiftClaims {
  eng::DateTime started, lastSpecialDay, lastBirthday;
  std::string birthday;
};
// The reason codes of the windows open at `now`, in a fixed order.
std::vector<std::string> OpenGiftWindows(const SpecialGiftClaims& claims, const eng::DateTime& now);

// The app-user record's claim times and claimed list (pellowvarne_user).
void AddGiftFieldsToAppUser(const nlohmann::json& account, nlohmann::json& appUser);

}  // namespace sheep::server

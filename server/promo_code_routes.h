#pragma once
// Promo codes (website server, signed in, through the request gate; see
// protocol/promo_codes.h). Codes are rows of the state, set by
// SetPromoCode; a code is redeemed once per user and credits the app account
// of the request's app id through the currency ledger, in the transaction
// that notes the redemption. Each user may try only a few codes a while
// (counted in memory: a restart forgets the attempts, not the redemptions).
// Codes never reach the log.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct PromoCodeItem {
  std::string name;        // a currency key; empty for a product
  std::string count;       // the amount as number text
  std::string product_id;  // a gem pack, or empty
  std::string give_by_function;
};

struct PromoCode {
  std::vector<PromoCodeItem> items;
  std::string app_id;       // empty: any app
  int64_t startsMs = 0;     // 0: from the start
  int64_t endsMs = 0;       // 0: no end
  int maxRedemptions = 0;   // 0: no bound
};

struct PromoCodeRouteOptions {
  std::function<int64_t()> nowMs;  // Unix ms; default: the system clock
};

void RegisterPromoCodeRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate, PromoCodeRouteOptions options = {});

// Adds or replaces a code; false when an item grants nothing this server can
// give (an unknown currency or product, a premium product, an amount that is
// not a positive number) or the state could not keep it.
bool SetPromoCode(State& state, const std::string& code, const PromoCode& promo);

}  // namespace sheep::server

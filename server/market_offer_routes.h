#pragma once
// The daily market offers (application server, signed in):
//   - refresh: the first request of a server day (UTC) draws the day's offers
//     from the priced skins the user does not own; a paid refresh draws again
//     for kPaidRefreshGems gems (a premium member's second update of the day is
//     free) until the day's budget is spent. A free request after the day's
//     draw answers the stored offers as they are;
//   - purchase: one of today's stored offers, priced as stored (never from the
//     form), granted once into the farm record with its inventory counter and
//     the daily objectives moved in the same change.
// One record per user: ("market_offers", "users", userId) = {day, times,
// offers: [UserMarketOfferItemsResult_UserMarketOfferItem]}. The day's date
// is served as 00:00 of the server day, so the client's expiry (a day later)
// is the server's next day.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

struct MarketOfferRouteOptions {
  std::function<int64_t()> nowMs;  // the server's clock in Unix ms; the system clock when empty
};

// Routes go through `gate` when one is given (at-most-once rule).
void RegisterMarketOfferRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr,
                               MarketOfferRouteOptions options = {});

// One skin the market sells, as the server prices it.
struct PricedSkin {
  int item_primary_type = 0;    // protocol::market_offers::kKind*
  int item_secondary_type = 0;  // building kind, sheep kind or decoration type
  int skin_id = 0;
  std::string header_text, header_text_localization_key;
  std::string price_currency_name;
  int price = 0;             // full price
  int discount_percent = 0;  // 0: none
};
// Every skin the market may offer.
const std::vector<PricedSkin>& MarketSkinPriceList();

// The offer as the client reads it (UserMarketOfferItemsResult_UserMarketOfferItem).
nlohmann::json OfferAnswer(const PricedSkin& skin);

// Whether the farm record holds the skin of that offer kind.
bool FarmOwnsSkin(const nlohmann::json& farm, int item_primary_type, int item_secondary_type, int skin_id);

// The day's date and update count into the app-user record's pellowvarne_user;
// a count of 0 once the stored day has passed.
void AddMarketOfferFieldsToAppUser(const Records& doc, const std::string& userId, int64_t nowMs,
                                   nlohmann::json& appUser);

}  // namespace sheep::server

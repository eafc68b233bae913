#pragma once
// The daily market offers as the application server sends them; the last
// answer is kept in the player data.
#include <string>
#include <vector>

#include "engine/base/json_fields.h"

namespace sheep {

// One offer. Kinds (item_primary_type): 0 building skin, 1 sheep skin,
// 3 decoration skin; any other is drawn without a picture and never owned.
struct UserMarketOfferItemsResult_UserMarketOfferItem {
  int building_type = 0;
  int building_skin_id = 0;
  int decoration_skin_id = 0;
  int sheep_skin_id = 0;
  int item_primary_type = 0;
  int item_secondary_type = 0;  // sheep kind, or the decoration's decoration_type
  int skin_id = 0;              // what a purchase sends
  std::string header_text;
  std::string header_text_localization_key;
  std::string price_currency_name;
  std::string price_currency_count;  // full price, decimal text
  std::string discount_percentage;   // protocol::market_offers::kNoDiscountText when none
  std::string discounted_price_currency_count;  // the price charged, decimal text
  bool purchasable = false;  // kept, not read
};
ENG_JSON_FIELDS(UserMarketOfferItemsResult_UserMarketOfferItem, building_type, building_skin_id, decoration_skin_id,
                sheep_skin_id, item_primary_type, item_secondary_type, skin_id, header_text,
                header_text_localization_key, price_currency_name, price_currency_count, discount_percentage,
                discounted_price_currency_count, purchasable)

struct UserMarketOfferItemsResult {
  std::vector<UserMarketOfferItemsResult_UserMarketOfferItem> user_market_offer_items;
  std::string last_date_market_offer_items_updated;  // server date-time; the offers expire a day later
  int times_market_offers_updated_today = 0;
};
ENG_JSON_FIELDS(UserMarketOfferItemsResult, user_market_offer_items, last_date_market_offer_items_updated,
                times_market_offers_updated_today)

}  // namespace sheep

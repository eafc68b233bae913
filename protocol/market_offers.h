#pragma once
// The daily market offers and their purchase (application server, signed in).
// The server draws each user's offers per day from the skins the user does
// not own and prices them from its own list; a purchase is priced from that
// list too, never from the form.
#include "protocol/common.h"

namespace protocol::market_offers {

// Refresh: one field, the pay flag (kTrueText / kFalseText). The daily update
// (the first of a day) is free; a premium member's second is free; every
// further one costs kPaidRefreshGems gems, up to kMaxUpdatesPerDay (premium:
// kMaxUpdatesPerDayPremium) updates a day. Answer: UserMarketOfferItemsResult
// (user_market_offer_items, last_date_market_offer_items_updated,
// times_market_offers_updated_today) and updated_currency_info.
inline constexpr const char* kRefreshPath = "/market/offers/refresh";
inline constexpr const char* kFieldPayToRefresh = "pay_to_refresh";
inline constexpr const char* kTrueText = "true";
inline constexpr const char* kFalseText = "false";
inline constexpr int kPaidRefreshGems = 5;
inline constexpr int kMaxUpdatesPerDay = 3;
inline constexpr int kMaxUpdatesPerDayPremium = 4;
inline constexpr int kOffersPerDay = 6;

// An offer's discount text when there is none.
inline constexpr const char* kNoDiscountText = "0";

// Purchase of one of today's offers: three whole-number fields. Answer:
// updated_currency_info, the bought kind's inventory save counter under its
// key below, and the daily objectives' update.
inline constexpr const char* kPurchasePath = "/market/offers/purchase";
inline constexpr const char* kFieldItemPrimaryType = "item_primary_type";
inline constexpr const char* kFieldItemSecondaryType = "item_secondary_type";
inline constexpr const char* kFieldSkinId = "skin_id";
inline constexpr const char* kBuildingsInventorySaveCounterKey = "buildings_inventory_save_counter";
inline constexpr const char* kSheepsInventorySaveCounterKey = "sheeps_inventory_save_counter";
inline constexpr const char* kDecorationsInventorySaveCounterKey = "decorations_inventory_save_counter";

// Item kinds of an offer.
inline constexpr int kKindBuildingSkin = 0;
inline constexpr int kKindSheepSkin = 1;
inline constexpr int kKindDecorationSkin = 3;

// Codes: the client reloads the account on these; a short balance is
// protocol::kCodeNotEnoughCurrency.
inline constexpr const char* kCodeOffersOutOfDate = "market_offers_out_of_date";  // refresh budget or day moved on
inline constexpr const char* kCodeOfferNotFound = "market_offer_not_found";      // not among today's offers
inline constexpr const char* kCodeOfferAlreadyOwned = "market_offer_already_owned";
inline constexpr const char* kResyncCodes[] = {kCodeOffersOutOfDate, kCodeOfferNotFound, kCodeOfferAlreadyOwned};
// A refresh whose pay flag is neither text; the client only falls through.
inline constexpr const char* kCodeInvalidRefresh = "market_offers_invalid_refresh";

}  // namespace protocol::market_offers

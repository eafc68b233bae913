#pragma once
// Market records that the player data holds.
#include <string>
#include <utility>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/base/json_fields.h"
#include "market/market_offer_records.h"

namespace sheep {

// One store product last seen.
struct CachedInAppPurchaseInfo {
  std::string Id;
  std::string Price;  // numeric price as text, fixed culture
  std::string LocalizedPrice;
  std::string PriceCurrencyCode;  // ISO 4217
  double PriceAsNumber = 0;

  CachedInAppPurchaseInfo() = default;
  CachedInAppPurchaseInfo(std::string id, std::string price, std::string localizedPrice,
                          std::string priceCurrencyCode, double priceAsNumber)
      : Id(std::move(id)),
        Price(std::move(price)),
        LocalizedPrice(std::move(localizedPrice)),
        PriceCurrencyCode(std::move(priceCurrencyCode)),
        PriceAsNumber(priceAsNumber) {}
};
ENG_JSON_FIELDS(CachedInAppPurchaseInfo, Id, Price, LocalizedPrice, PriceCurrencyCode, PriceAsNumber)

// One store purchase not yet claimed at the application server.
struct CachedPurchaseTransactionInfo {
  std::string user_id;
  std::string product_id;
  std::string transaction_id;  // the key of the entry
  std::string purchaseToken;   // the store receipt, may be empty
  eng::DateTime purchase_time_utc;

  CachedPurchaseTransactionInfo() = default;
  CachedPurchaseTransactionInfo(std::string userId, std::string productId, std::string transactionId,
                                eng::DateTime purchaseTimeUtc, std::string token)
      : user_id(std::move(userId)),
        product_id(std::move(productId)),
        transaction_id(std::move(transactionId)),
        purchaseToken(std::move(token)),
        purchase_time_utc(purchaseTimeUtc) {}
};
ENG_JSON_FIELDS(CachedPurchaseTransactionInfo, user_id, product_id, transaction_id, purchaseToken,
                purchase_time_utc)

// One row of a purchase claim answer: a currency key (or the premium marker),
// its amount as text, an optional bonus reason and the store product it
// belongs to (empty for a plain currency grant).
struct ReturnedPurchasedProductsArrayFromInAppPurchase_Object {
  std::string name;
  std::string count;
  std::string reason;
  std::string product_id;
};
ENG_JSON_FIELDS(ReturnedPurchasedProductsArrayFromInAppPurchase_Object, name, count, reason, product_id)

// The answer of a purchase claim.
struct ReturnedPurchasedProductsArrayFromInAppPurchase {
  std::vector<ReturnedPurchasedProductsArrayFromInAppPurchase_Object> purchased_products_array;
};
ENG_JSON_FIELDS(ReturnedPurchasedProductsArrayFromInAppPurchase, purchased_products_array)

// One transaction of the bulk check that the server knows for this account.
struct ReturnedBulkPurchaseClaimCheck_Purchase {
  std::string transaction_id;
  std::string product_id;
  std::string purchase_time;
  std::string purchase_database_id;
  int type = 0;
  int purchase_state = 0;  // 4 is counted apart and never claimed
  int items_state = 0;     // 1: delivered
};
ENG_JSON_FIELDS(ReturnedBulkPurchaseClaimCheck_Purchase, transaction_id, product_id, purchase_time,
                purchase_database_id, type, purchase_state, items_state)

struct ReturnedBulkPurchaseClaimCheck {
  std::vector<ReturnedBulkPurchaseClaimCheck_Purchase> owned_transactions;
};
ENG_JSON_FIELDS(ReturnedBulkPurchaseClaimCheck, owned_transactions)

// The rewarded-ad rules of one currency, as the server gives them.
struct CurrencyAdRewardsStaticInfo {
  std::string currency_name;
  int type_id = 0;
  int frequency_minutes = 0;  // length of a claim period
  int collectable_times = 0;  // claims a period
  std::vector<int> collectable_amounts;  // 1st, 2nd, ... claim; later ones take the last
  bool first_one_free = false;
};
ENG_JSON_FIELDS(CurrencyAdRewardsStaticInfo, currency_name, type_id, frequency_minutes, collectable_times,
                collectable_amounts, first_one_free)

// The player's claims of one currency in the current period; user_id names
// the player they belong to (empty in saves from before it was kept).
struct UserCurrencyAdRewardClaimInfo {
  std::string currency_name;
  int type_id = 0;
  int claimed_in_time_anchor_period = 0;
  std::string last_time_anchor_time;  // server date-time texts
  std::string next_time_anchor_time;
  std::string user_id;
};
ENG_JSON_FIELDS(UserCurrencyAdRewardClaimInfo, currency_name, type_id, claimed_in_time_anchor_period,
                last_time_anchor_time, next_time_anchor_time, user_id)

}  // namespace sheep

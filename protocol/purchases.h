#pragma once
// Store purchases (application server, signed in): the claim of one store
// transaction, the bulk check of a store account's transactions, the store's
// receipt format and the products both sides agree on.
#include <cstdint>

#include "protocol/common.h"

namespace protocol::purchases {

// Claim of one transaction. The product is the receipt's; the form's product
// id is only compared with it. Answer: {"purchased_products_array":[{name,
// count, reason, product_id}], "purchase_notice": bool}. A transaction already
// delivered to this account answers kCodeAlreadyDelivered with the same rows
// next to the error.
inline constexpr const char* kClaimPath = "/market/purchases/claim";
inline constexpr const char* kFieldClaimKind = "claim_kind";
inline constexpr const char* kClaimKindStore = "store_purchase";
inline constexpr const char* kFieldTransactionId = "transaction_id";
inline constexpr const char* kFieldPurchaseToken = "purchase_token";
inline constexpr const char* kFieldProductId = "product_id";
// "true": a transaction bound to an older guest account of this player moves
// to this account.
inline constexpr const char* kFieldIncludeOlderGuestAccounts = "include_older_guest_accounts";
inline constexpr const char* kTrueLiteral = "true";

inline constexpr const char* kRowsKey = "purchased_products_array";
inline constexpr const char* kNoticePath = "purchase_notice";

// Bulk check: ids = a JSON array of transaction ids. Answer:
// {"owned_transactions":[{transaction_id, product_id, purchase_time,
// purchase_database_id, type, purchase_state, items_state}]}, only those bound
// to the caller.
inline constexpr const char* kBulkCheckPath = "/market/purchases/bulk_check";
inline constexpr const char* kFieldTransactionIds = "transaction_ids";
inline constexpr int kItemsDelivered = 1;
inline constexpr int kPurchaseStatePurchased = 0;

// Codes.
inline constexpr const char* kCodeAlreadyDelivered = "purchase_already_delivered";  // success-equivalent
inline constexpr const char* kCodeNotAllowed = "purchases_not_allowed";
inline constexpr const char* kCodeUsedInAnotherAccount = "purchase_used_in_another_account";
inline constexpr const char* kCodeOlderGuestAccount = "purchase_of_older_guest_account";
inline constexpr const char* kCodeInvalidReceipt = "invalid_store_receipt";
inline constexpr const char* kCodeInvalidClaim = "invalid_purchase_claim";

// A receipt: base64 of the payload JSON {"transaction_id","product_id",
// "purchase_time_ms"}, a dot, then the hex HMAC-SHA256 of that base64 text
// under the store key. Both sides read the key from their settings.
inline constexpr char kReceiptSeparator = '.';
inline constexpr const char* kReceiptTransactionId = "transaction_id";
inline constexpr const char* kReceiptProductId = "product_id";
inline constexpr const char* kReceiptPurchaseTimeMs = "purchase_time_ms";
inline constexpr const char* kDefaultStoreKey = "sheepflock-local-store-key-7f3c9a21";
// The settings file's member that holds the key.
inline constexpr const char* kSettingsStoreKey = "store_key";
inline constexpr const char* kSettingsProducts = "products";

// The marker that a product grants premium instead of a currency.
inline constexpr const char* kPremiumMarker = "premium";
inline constexpr int kPremiumDays = 30;

// What each product grants. The prices are the store's default list.
struct ProductGrant {
  const char* product_id;
  const char* currency_name;  // a currency key or kPremiumMarker
  int amount;                 // units of the currency; 0 for premium
  double price;               // default store price, USD
};
inline constexpr const char* kGemsSmall = "gems_100";
inline constexpr const char* kGemsMedium = "gems_550";
inline constexpr const char* kGemsLarge = "gems_1200";
inline constexpr const char* kPremiumProduct = "premium_month";
inline constexpr ProductGrant kProducts[] = {
    {kGemsSmall, "gem", 100, 0.99},
    {kGemsMedium, "gem", 550, 4.99},
    {kGemsLarge, "gem", 1200, 9.99},
    {kPremiumProduct, kPremiumMarker, 0, 2.99},
};
// The pack whose unit price the value badges compare with.
inline constexpr const char* kReferenceProduct = kGemsSmall;

}  // namespace protocol::purchases

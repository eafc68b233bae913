#pragma once
// The platform's store billing: the store's products, buying, restoring, and
// the three events it raises on the main thread (store initialized,
// transaction state changed, restore completed). A purchased transaction is
// reported again at each initialization until the app acknowledges it, which
// it does only once its own server has delivered or refused it.
//
// Receipts are signed: base64 of a small JSON payload, a dot, and the hex
// HMAC-SHA256 of that base64 text under the store key (the same key the app's
// server reads from its settings).
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/core/signal.h"

namespace eng {

struct StoreProduct {
  std::string id;          // the store id the app's buttons use
  std::string platformId;  // the id a purchase records
  double priceValue = 0;
  std::string localizedPrice;  // as the store writes it for the player
  std::string isoCurrencyCode;  // ISO 4217
};

enum class StoreTransactionState : int {
  Undetermined = 0,
  Purchasing = 1,
  Purchased = 2,
  Failed = 3,
  Restored = 4,
  Deferred = 5,
  Refunded = 6,
};

struct StoreTransaction {
  std::string id;
  StoreProduct product;
  StoreTransactionState state = StoreTransactionState::Undetermined;
  DateTime dateUtc;
  std::string receipt;
  std::string errorDescription;  // when failed
};

struct StoreInitializedResult {
  std::vector<StoreProduct> products;
  std::vector<std::string> invalidProductIds;
};
struct StoreTransactionsResult {
  std::vector<StoreTransaction> transactions;
};

// What the store sells and how it signs.
struct StoreSettings {
  std::string storeKey;
  std::vector<StoreProduct> products;
};
// The settings of a JSON file {"store_key": "...", "products": [{"id",
// "platform_id", "price", "localized_price", "iso_code"}]}: what the file
// leaves out keeps `defaults`. None, with `error` set, when the file cannot be
// read or is not such a document.
std::optional<StoreSettings> ReadStoreSettings(const std::filesystem::path& file, const StoreSettings& defaults,
                                               std::string* error);

// Signs a receipt payload the way the store does.
std::string SignStoreReceipt(const std::string& storeKey, const std::string& transactionId,
                             const std::string& productId, int64_t purchaseTimeMs);

class StoreBilling {
 public:
  virtual ~StoreBilling() = default;

  virtual void Initialize() = 0;
  virtual bool CanMakePayments() const = 0;
  virtual void Buy(const std::string& productId) = 0;
  virtual void Restore(bool forceRefresh) = 0;
  virtual void Acknowledge(const std::string& transactionId) = 0;

  // Error text empty on success.
  Signal<const StoreInitializedResult&, const std::string&> onInitialized;
  Signal<const StoreTransactionsResult&> onTransactionStateChanged;
  Signal<const StoreTransactionsResult&, const std::string&> onRestoreCompleted;
};

// The stand-in the app runs with and tests script. Events are posted to the
// main thread, so they arrive at the next frame as a store's would. The store
// account (its transactions) outlives the app's data: tests keep one instance
// across a reinstall. Made with std::make_shared: a posted event holds the
// store weakly and is dropped when the store is gone.
class ScriptedStoreBilling : public StoreBilling, public std::enable_shared_from_this<ScriptedStoreBilling> {
 public:
  enum class Outcome { Purchase, Fail, Cancel, Defer, ReportTwice };
  // The texts of the store's failures; cancelling is not worth a dialog.
  static constexpr const char* kUserCancelled = "The user cancelled the purchase.";
  static constexpr const char* kPaymentDeclined = "The payment was declined.";

  explicit ScriptedStoreBilling(StoreSettings settings, std::function<DateTime()> now = {});

  void Initialize() override;
  bool CanMakePayments() const override { return canMakePayments; }
  void Buy(const std::string& productId) override;
  void Restore(bool forceRefresh) override;
  void Acknowledge(const std::string& transactionId) override;

  // Reports every deferred transaction as purchased.
  void ApproveDeferred();

  // Script: the next buys' outcomes, in order (then Purchase).
  std::deque<Outcome> nextOutcomes;
  bool canMakePayments = true;
  std::string initializeError;  // when set, the next initializations fail with it
  std::string restoreError;
  std::vector<std::string> invalidProductIds;

  // The account's transactions, purchased or waiting, oldest first.
  struct AccountEntry {
    StoreTransaction transaction;
    bool acknowledged = false;
  };
  const std::vector<AccountEntry>& account() const { return account_; }
  const StoreSettings& settings() const { return settings_; }
  // Every buy asked for, by product id (also those refused).
  const std::vector<std::string>& buys() const { return buys_; }

 private:
  void Report(std::vector<StoreTransaction> transactions);
  StoreTransaction NewTransaction(const StoreProduct& product, StoreTransactionState state);

  StoreSettings settings_;
  std::function<DateTime()> now_;
  std::vector<AccountEntry> account_;
  std::vector<std::string> buys_;
  int64_t next_ = 1;
};

// The registered store, or a scripted one without products of the running
// engine when none is registered.
std::shared_ptr<StoreBilling> SystemStoreBilling();

}  // namespace eng

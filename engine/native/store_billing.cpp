#include "engine/native/store_billing.h"

#include <algorithm>
#include <utility>

#include "engine/async/main_thread.h"
#include "engine/base/crypto.h"
#include "engine/base/json_fields.h"
#include "engine/native/natives.h"
#include "engine/native/settings_file.h"
#include "engine/runtime/engine.h"
#include "protocol/purchases.h"

namespace eng {
namespace {

namespace wire = protocol::purchases;

std::optional<StoreProduct> ProductOf(const json::Json& j) {
  if (!j.is_object()) return std::nullopt;
  StoreProduct p;
  p.id = SettingsText(j, "id", "");
  if (p.id.empty()) return std::nullopt;
  p.platformId = SettingsText(j, "platform_id", p.id);
  auto price = j.find("price");
  if (price == j.end() || !price->is_number()) return std::nullopt;
  p.priceValue = price->get<double>();
  p.localizedPrice = SettingsText(j, "localized_price", "");
  p.isoCurrencyCode = SettingsText(j, "iso_code", "USD");
  return p;
}

struct FallbackStore {
  std::shared_ptr<ScriptedStoreBilling> store = std::make_shared<ScriptedStoreBilling>(StoreSettings{});
};

}  // namespace

std::optional<StoreSettings> ReadStoreSettings(const std::filesystem::path& file, const StoreSettings& defaults,
                                               std::string* error) {
  auto fail = [&](std::string why) -> std::optional<StoreSettings> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::optional<json::Json> object = ReadSettingsObject(file, error);
  if (!object) return std::nullopt;
  const json::Json& doc = *object;
  StoreSettings settings = defaults;
  settings.storeKey = SettingsText(doc, wire::kSettingsStoreKey, defaults.storeKey);
  if (settings.storeKey.empty()) return fail(file.string() + ": the store key is empty");
  if (auto list = doc.find(wire::kSettingsProducts); list != doc.end()) {
    if (!list->is_array()) return fail(file.string() + ": products is not a list");
    settings.products.clear();
    for (const json::Json& entry : *list) {
      std::optional<StoreProduct> product = ProductOf(entry);
      if (!product) return fail(file.string() + ": a product lacks its id or price");
      settings.products.push_back(std::move(*product));
    }
  }
  return settings;
}

std::string SignStoreReceipt(const std::string& storeKey, const std::string& transactionId,
                             const std::string& productId, int64_t purchaseTimeMs) {
  json::Json payload = {{wire::kReceiptTransactionId, transactionId},
                        {wire::kReceiptProductId, productId},
                        {wire::kReceiptPurchaseTimeMs, purchaseTimeMs}};
  const std::string body = crypto::Base64Encode(json::Dump(payload));
  return body + wire::kReceiptSeparator + crypto::HexEncode(crypto::HmacSha256(storeKey, body));
}

ScriptedStoreBilling::ScriptedStoreBilling(StoreSettings settings, std::function<DateTime()> now)
    : settings_(std::move(settings)), now_(std::move(now)) {
  if (!now_) now_ = [] { return Time::DeviceUtcNow(); };
}

void ScriptedStoreBilling::Initialize() {
  StoreInitializedResult result;
  const std::string error = initializeError;
  if (error.empty()) {
    result.products = settings_.products;
    result.invalidProductIds = invalidProductIds;
  }
  std::vector<StoreTransaction> waiting;
  if (error.empty())
    for (const AccountEntry& e : account_)
      if (!e.acknowledged) waiting.push_back(e.transaction);
  MainThread::Post([self = weak_from_this(), result, error] {
    if (auto s = self.lock()) s->onInitialized(result, error);
  });
  if (!waiting.empty()) Report(std::move(waiting));
}

StoreTransaction ScriptedStoreBilling::NewTransaction(const StoreProduct& product, StoreTransactionState state) {
  StoreTransaction t;
  t.id = "store-tx-" + std::to_string(next_++);
  t.product = product;
  t.state = state;
  t.dateUtc = now_();
  if (state == StoreTransactionState::Purchased)
    t.receipt = SignStoreReceipt(settings_.storeKey, t.id, product.platformId, t.dateUtc.ToUnixMs());
  return t;
}

void ScriptedStoreBilling::Buy(const std::string& productId) {
  buys_.push_back(productId);
  auto product = std::find_if(settings_.products.begin(), settings_.products.end(),
                              [&](const StoreProduct& p) { return p.id == productId; });
  const Outcome outcome = nextOutcomes.empty() ? Outcome::Purchase : nextOutcomes.front();
  if (!nextOutcomes.empty()) nextOutcomes.pop_front();
  if (product == settings_.products.end() || !canMakePayments || outcome == Outcome::Fail ||
      outcome == Outcome::Cancel) {
    StoreTransaction t = NewTransaction(product == settings_.products.end() ? StoreProduct{productId, productId}
                                                                            : *product,
                                        StoreTransactionState::Failed);
    t.errorDescription = outcome == Outcome::Cancel ? kUserCancelled : kPaymentDeclined;
    Report({t});
    return;
  }
  if (outcome == Outcome::Defer) {
    account_.push_back({NewTransaction(*product, StoreTransactionState::Deferred), false});
    Report({account_.back().transaction});
    return;
  }
  account_.push_back({NewTransaction(*product, StoreTransactionState::Purchased), false});
  Report({account_.back().transaction});
  if (outcome == Outcome::ReportTwice) Report({account_.back().transaction});
}

void ScriptedStoreBilling::ApproveDeferred() {
  std::vector<StoreTransaction> approved;
  for (AccountEntry& e : account_) {
    StoreTransaction& t = e.transaction;
    if (t.state != StoreTransactionState::Deferred) continue;
    t.state = StoreTransactionState::Purchased;
    t.receipt = SignStoreReceipt(settings_.storeKey, t.id, t.product.platformId, t.dateUtc.ToUnixMs());
    approved.push_back(t);
  }
  if (!approved.empty()) Report(std::move(approved));
}

void ScriptedStoreBilling::Restore(bool /*forceRefresh*/) {
  StoreTransactionsResult result;
  const std::string error = restoreError;
  if (error.empty())
    for (const AccountEntry& e : account_)
      if (e.transaction.state == StoreTransactionState::Purchased) result.transactions.push_back(e.transaction);
  MainThread::Post([self = weak_from_this(), result, error] {
    if (auto s = self.lock()) s->onRestoreCompleted(result, error);
  });
}

void ScriptedStoreBilling::Acknowledge(const std::string& transactionId) {
  for (AccountEntry& e : account_)
    if (e.transaction.id == transactionId && e.transaction.state == StoreTransactionState::Purchased)
      e.acknowledged = true;
}

void ScriptedStoreBilling::Report(std::vector<StoreTransaction> transactions) {
  MainThread::Post([self = weak_from_this(), result = StoreTransactionsResult{std::move(transactions)}] {
    if (auto s = self.lock()) s->onTransactionStateChanged(result);
  });
}

std::shared_ptr<StoreBilling> SystemStoreBilling() {
  if (auto s = Natives::Get<StoreBilling>()) return s;
  return RunState<FallbackStore>().store;
}

}  // namespace eng

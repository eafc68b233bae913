// The store-billing stand-in: events arrive on the main thread after the
// call, a purchase is reported again at each initialization until it is
// acknowledged, deferred purchases report when approved, restores list what
// was bought, receipts are signed with the store key, and the settings file
// overrides the built-in products and key.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/crypto.h"
#include "engine/native/store_billing.h"
#include "support/engine_fixture.h"

namespace {

using eng::ScriptedStoreBilling;
using eng::StoreTransactionState;
using Outcome = ScriptedStoreBilling::Outcome;

// The defaults the tests build on: one signing key and two products. Tests rely on both,
// recomputing a receipt with "key-1" and expecting a product count of 2.
eng::StoreSettings Settings() {
  return {"key-1", {{"gems_100", "gems_100", 0.99, "$0.99", "USD"}, {"gems_550", "gems_550", 4.99, "$4.99", "USD"}}};
}

class StoreBillingTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    store->onTransactionStateChanged.Add([this](const eng::StoreTransactionsResult& r) {
      // Flattens the batches into one list, so indexes into reported count transactions across
      // events, not events.
      for (const auto& t : r.transactions) reported.push_back(t);
    });
    store->onInitialized.Add([this](const eng::StoreInitializedResult& r, const std::string& error) {
      products = r.products.size();
      initError = error;
    });
  }
  // Created with the fixture, before SetUp adds the listeners, and new for each test, so no
  // purchase carries over.
  std::shared_ptr<ScriptedStoreBilling> store = std::make_shared<ScriptedStoreBilling>(Settings());
  std::vector<eng::StoreTransaction> reported;
  size_t products = 0;
  std::string initError;
};

TEST_F(StoreBillingTest, APurchaseIsReportedAfterTheCallAndAgainAtEachInitializationUntilAcknowledged) {
  store->Buy("gems_550");
  EXPECT_TRUE(reported.empty()) << "never inside the call";
  engine->Step();
  ASSERT_EQ(reported.size(), 1u);
  // A copy, not a reference: later reports grow the vector and may move its elements.
  const eng::StoreTransaction bought = reported[0];
  EXPECT_EQ(bought.state, StoreTransactionState::Purchased);
  // Signing the same fields again must give the same text, so the receipt is bound to the
  // transaction id, product and purchase time in milliseconds.
  EXPECT_EQ(bought.receipt, eng::SignStoreReceipt("key-1", bought.id, "gems_550", bought.dateUtc.ToUnixMs()));

  store->Initialize();
  engine->Step();
  EXPECT_EQ(products, 2u);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[1].id, bought.id);

  store->Acknowledge(bought.id);
  store->Initialize();
  engine->Step();
  // Still 2: once acknowledged, the purchase is not reported by the next initialization.
  EXPECT_EQ(reported.size(), 2u);
}

TEST_F(StoreBillingTest, ScriptedOutcomesFailCancelDeferAndReportTwice) {
  // One outcome is used up per Buy, in order. The reports add up to 1 + 1 + 1 + 2 for these, plus
  // 1 failure for the unknown product, which makes 6.
  store->nextOutcomes = {Outcome::Fail, Outcome::Cancel, Outcome::Defer, Outcome::ReportTwice};
  for (int i = 0; i < 4; ++i) store->Buy("gems_100");
  store->Buy("no_such_product");
  engine->Step();
  ASSERT_EQ(reported.size(), 6u);
  EXPECT_EQ(reported[0].errorDescription, ScriptedStoreBilling::kPaymentDeclined);
  EXPECT_EQ(reported[1].errorDescription, ScriptedStoreBilling::kUserCancelled);
  EXPECT_EQ(reported[2].state, StoreTransactionState::Deferred);
  EXPECT_TRUE(reported[2].receipt.empty());
  EXPECT_EQ(reported[3].id, reported[4].id) << "one transaction, reported twice";
  EXPECT_EQ(reported[5].state, StoreTransactionState::Failed);

  store->ApproveDeferred();
  engine->Step();
  ASSERT_EQ(reported.size(), 7u);
  // Approval continues the same transaction: the id stays, the state becomes Purchased and the
  // receipt, empty until now, is filled in.
  EXPECT_EQ(reported[6].id, reported[2].id);
  EXPECT_EQ(reported[6].state, StoreTransactionState::Purchased);
  EXPECT_FALSE(reported[6].receipt.empty());

  std::vector<std::string> restored;
  store->onRestoreCompleted.Add([&](const eng::StoreTransactionsResult& r, const std::string&) {
    for (const auto& t : r.transactions) restored.push_back(t.id);
  });
  store->Restore(true);
  engine->Step();
  // The deferred purchase comes first although it was approved last, so the order is that of
  // buying. The one reported twice is listed once.
  EXPECT_EQ(restored, (std::vector<std::string>{reported[2].id, reported[3].id})) << "the purchased ones, oldest first";
}

TEST_F(StoreBillingTest, TheSettingsFileReplacesTheKeyAndProductsItNames) {
  const auto file = dataFolder / "store.json";
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // read.
  std::ofstream(file) << R"({"store_key":"from-file","products":[{"id":"p1","price":1.5,"localized_price":"1,50 €","iso_code":"EUR"}]})";
  std::string error;
  auto read = eng::ReadStoreSettings(file, Settings(), &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->storeKey, "from-file");
  ASSERT_EQ(read->products.size(), 1u);
  // The file gives no platform id, so the product's own id stands in.
  EXPECT_EQ(read->products[0].platformId, "p1");
  EXPECT_EQ(read->products[0].isoCurrencyCode, "EUR");

  std::ofstream(file, std::ios::trunc) << R"({"products":[{"id":"p1"}]})";
  EXPECT_FALSE(eng::ReadStoreSettings(file, Settings(), &error)) << "a product without a price";
  std::ofstream(file, std::ios::trunc) << R"({})";
  EXPECT_EQ(eng::ReadStoreSettings(file, Settings(), &error)->products.size(), 2u) << "the defaults stay";
  // A missing file is a failure, unlike an empty object, which yields the defaults.
  EXPECT_FALSE(eng::ReadStoreSettings(dataFolder / "missing.json", Settings(), &error));
}

}  // namespace

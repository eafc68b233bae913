// Store purchases against the local server over loopback: a purchase is kept
// on disk until the server delivered it, delivered and credited once however
// it is reported or interrupted, refused when its receipt is forged, and
// found again by a restore after a reinstall.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <memory>
#include <string>

#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/core/log.h"
#include "market/market_store_scene.h"
#include "protocol/purchases.h"
#include "server/all_routes.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/road_routes.h"
#include "support/loopback_scene.h"

namespace {

using sheep::MarketManagerScript;
namespace wire = protocol::purchases;
using Kind = sheep::server::LocalServer::Kind;

class StorePurchasesLoopbackTest : public testing_support::LoopbackSceneTest {
 protected:
  void SetUp() override {
    gate = sheep::server::RegisterAllRoutes(server.server(), {.control = true});
    Start();
  }

  // One start of the app on the same data folder and the same store account.
  void Start() {
    LoadLoopbackScene("StorePurchasesLoopback", {"refresh-secret-8", "w-u8", "u8"}, [this](eng::SceneBuilder& b) {
      eng::Natives::Set<eng::StoreBilling>(store);
      testing_support::BuildMarketScene(b, {server->WebsiteBase(0)}, {server->AppBase(0)});
      auto& market = *b.world().FindRoot("Hub")->Get<sheep::MainScript>()->marketManagerScript;
      testing_support::AddStoreButtons(b, market, *b.world().FindRoot("Canvas"));
    });
    testing_support::AllowPurchases(data());
    engine->Frame();
    ASSERT_TRUE(engine->RunUntil([&] { return !market().productsOnStore.empty(); }, 10));
  }

  sheep::PlayerData& data() { return hub().GetPlayerData(); }
  MarketManagerScript& market() { return *hub().marketManagerScript; }
  const std::vector<sheep::CachedPurchaseTransactionInfo>& pending() {
    return data().PurchasedProductsTransactionIds_WaitingForTolvernServer;
  }
  eng::Decimal ServerGems() {
    eng::Decimal amount;
    server->state().Update([&](sheep::server::Records& doc) {
      amount = sheep::server::CurrencyBalance(sheep::server::AppAccountRecordIn(doc, "u8", hub().appid), "gem");
    });
    return amount;
  }
  eng::Node* LastDialog() {
    auto& open = hub().tolvernWarningManager->allCreatedCurrentWarnings;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (it->get()) return it->get();
    return nullptr;
  }
  eng::Decimal ClientGems() { return data().userCurrency["gem"]; }
  bool Acknowledged(size_t i) { return store->account().at(i).acknowledged; }
  bool Settled() { return pending().empty() && engine->RunUntil([&] { return ClientGems() == ServerGems(); }, 10); }

  std::shared_ptr<eng::ScriptedStoreBilling> store = testing_support::MakeTestStore();
  std::shared_ptr<sheep::server::RoadGate> gate;
};

TEST_F(StorePurchasesLoopbackTest, APurchaseIsPendingBeforeItsClaimAndTheClaimCreditsItOnce) {
  eng::LogCapture log;
  market().BuyStoreProduct(wire::kGemsSmall);
  ASSERT_TRUE(engine->RunUntil([&] { return !pending().empty(); }, 10));
  EXPECT_EQ(pending()[0].user_id, "u8");
  EXPECT_EQ(ClientGems(), eng::Decimal(100)) << "credited at once, before the server answers";
  ASSERT_TRUE(engine->RunUntil([&] { return pending().empty(); }, 20)) << log.All();
  EXPECT_EQ(ServerGems(), eng::Decimal(100));
  EXPECT_TRUE(Settled()) << "the refresh after the claim brings the server's 100";
  EXPECT_TRUE(Acknowledged(0));
  EXPECT_EQ(log.All().find(store->account()[0].transaction.receipt), std::string::npos) << "no receipt in the log";
}

TEST_F(StorePurchasesLoopbackTest, AClaimCutOffByTheAppEndingIsSentFromDiskAtTheNextStartExactlyOnce) {
  gate->SetScript(Kind::App, wire::kClaimPath, {.drop = true, .times = 1});
  market().BuyStoreProduct(wire::kGemsMedium);
  ASSERT_TRUE(engine->RunUntil([&] { return !pending().empty(); }, 10));
  Start();  // the app ends here; the next start reads the saved data
  ASSERT_EQ(pending().size(), 1u) << "the entry was on disk";
  // The store reports the unacknowledged purchase again at start; it is the same entry.
  ASSERT_TRUE(engine->RunUntil([&] { return pending().empty(); }, 20));
  EXPECT_EQ(ServerGems(), eng::Decimal(550));
  EXPECT_TRUE(Settled());
  EXPECT_TRUE(Acknowledged(0));
}

TEST_F(StorePurchasesLoopbackTest, OneTransactionReportedTwiceIsOneEntryOneClaimAndOneCredit) {
  store->nextOutcomes = {eng::ScriptedStoreBilling::Outcome::ReportTwice};
  market().BuyStoreProduct(wire::kGemsSmall);
  ASSERT_TRUE(engine->RunUntil([&] { return !pending().empty(); }, 10));
  // However soon the claim is answered, the second report never adds an entry.
  size_t most = 0;
  ASSERT_TRUE(engine->RunUntil([&] {
    most = std::max(most, pending().size());
    return pending().empty();
  }, 20));
  EXPECT_EQ(most, 1u);
  EXPECT_EQ(ClientGems(), eng::Decimal(100));
  EXPECT_EQ(ServerGems(), eng::Decimal(100));
  EXPECT_TRUE(Settled());
}

TEST_F(StorePurchasesLoopbackTest, AForgedReceiptIsRefusedByTheServerAndStaysPending) {
  store = testing_support::MakeTestStore("a-key-the-server-does-not-know");
  Start();
  market().BuyStoreProduct(wire::kGemsLarge);
  ASSERT_TRUE(engine->RunUntil([&] { return !pending().empty(); }, 10));
  ASSERT_TRUE(engine->RunUntil([&] { return market().lastClaimErrorDialogTime > 0; }, 20)) << "the claim-error dialog";
  EXPECT_EQ(pending().size(), 1u);
  EXPECT_EQ(ServerGems(), eng::Decimal(0));
  EXPECT_FALSE(Acknowledged(0));
}

TEST_F(StorePurchasesLoopbackTest, ARestoreAfterAReinstallClaimsEachEarlierPurchaseOnce) {
  // An account of some age: the refreshes' first calls add no start amounts.
  server->state().Update([&](sheep::server::Records& doc) {
    sheep::server::AppAccountRecordIn(doc, "u8", hub().appid)["currencies"] = {{"gem", "0"}};
  });
  // Two purchases that never reached the server, given up on this device.
  gate->SetScript(Kind::App, wire::kClaimPath, {.drop = true});
  market().BuyStoreProduct(wire::kGemsSmall);
  market().BuyStoreProduct(wire::kGemsMedium);
  ASSERT_TRUE(engine->RunUntil([&] { return market().lastClaimErrorDialogTime > 0 && pending().size() == 2; }, 20));
  engine->RunFor(1);
  market().ClearPendingPurchaseTransactions();
  gate->ClearScripts();
  // Reinstall: the data go, the store account stays.
  engine.reset();
  std::filesystem::remove_all(dataFolder);
  std::filesystem::create_directories(dataFolder);
  Start();
  ASSERT_TRUE(data().PurchasedProductsTransactionIds_WaitingForTolvernServer.empty());

  market().RestorePurchasesTrigger();
  auto tap = [&](const std::string& label) {
    return engine->RunUntil([&] { return testing_support::ButtonWithText(LastDialog(), label) != nullptr; }, 20) &&
           (testing_support::ButtonWithText(LastDialog(), label)->onClick(), true);
  };
  ASSERT_TRUE(tap("Claim them again"));
  ASSERT_TRUE(engine->RunUntil([&] { return testing_support::TextsUnder(LastDialog()).find("Restore finished") != std::string::npos; }, 30));
  EXPECT_NE(testing_support::TextsUnder(LastDialog()).find("Already delivered: 2"), std::string::npos) << testing_support::TextsUnder(LastDialog());
  EXPECT_EQ(ServerGems(), eng::Decimal(650));

  // Restoring again finds both delivered and claims nothing.
  market().RestorePurchasesTrigger();
  ASSERT_TRUE(engine->RunUntil([&] { return testing_support::TextsUnder(LastDialog()).find("Nothing is left") != std::string::npos; }, 20));
  EXPECT_NE(testing_support::TextsUnder(LastDialog()).find("Already delivered: 2"), std::string::npos);
  EXPECT_EQ(ServerGems(), eng::Decimal(650));
}

}  // namespace

// The gems exchange against the local server over loopback.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "market/market_test_scene.h"
#include "protocol/market.h"
#include "server/all_routes.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/identity_routes.h"
#include "server/road_routes.h"
#include "support/loopback_scene.h"

namespace {

using sheep::MarketManagerScript;

// Runs one gem exchange from the client scene through real server routes and compares the balances
// on both sides. SetUp registers the routes, keeps the gate that can disturb them, and then loads
// a market scene pointed at that server for player u7. The test gives server and client the same
// balances, loses one answer, and waits for the exchange call to end.
class GemsExchangeLoopbackTest : public testing_support::LoopbackSceneTest {
 protected:
  void SetUp() override {
    gate = sheep::server::RegisterAllRoutes(server.server(), {.control = true});
    LoadLoopbackScene("GemsExchangeLoopback", {"refresh-secret-7", "w-u7", "u7"}, [this](eng::SceneBuilder& b) {
      testing_support::BuildMarketScene(b, {server->WebsiteBase(0)}, {server->AppBase(0), server->AppBase(1)});
    });
    engine->Frame();
  }

  // The amount is copied out inside Update, so the record is read only within the callback.
  eng::Decimal ServerBalance(const char* name) {
    eng::Decimal amount;
    server->state().Update([&](sheep::server::Records& doc) {
      amount = sheep::server::CurrencyBalance(sheep::server::AppAccountRecordIn(doc, "u7", hub().appid), name);
    });
    return amount;
  }

  std::shared_ptr<sheep::server::RoadGate> gate;
};

TEST_F(GemsExchangeLoopbackTest, AnAnswerLostAfterTheChargeIsRetriedAndChargesOnce) {
  eng::LogCapture log;
  // Both sides must start equal: the client changes its own copy, and the last checks expect it to
  // match the server.
  server->state().Update([&](sheep::server::Records& doc) {
    sheep::server::AppAccountRecordIn(doc, "u7", hub().appid)["currencies"] = {{"gem", "30"}, {"cash", "10"}};
  });
  hub().GetPlayerData().userCurrency = {{"gem", eng::Decimal(30)}, {"cash", eng::Decimal(10)}};
  // The server carries out the first request but its answer is dropped, so the client has to send
  // again for a charge already made.
  gate->SetScript(sheep::server::LocalServer::Kind::App, protocol::market::kBuyCurrencyWithGemPath,
                  {.drop = true, .dropAfterApply = true, .times = 1});
  auto done = std::make_shared<std::optional<bool>>();
  MarketManagerScript* market = hub().marketManagerScript.get();
  // The lambda captures nothing because a coroutine's captures live in the lambda object, which is
  // gone after this statement. Parameters are kept in the coroutine's own frame.
  eng::Spawn([](MarketManagerScript* m, std::shared_ptr<std::optional<bool>> out) -> eng::Task<> {
    *out = co_await m->BuyCurrencyWithGemCall(0, eng::Decimal(150), 1, eng::Decimal(2));
  }(market, done));
  ASSERT_TRUE(engine->RunUntil([&] { return done->has_value(); }, 60)) << log.All();
  EXPECT_EQ(*done, std::optional<bool>(true)) << log.All();
  // 30 - 2 = 28 gems and 10 + 150 = 160 cash; a second charge would leave 26 and 310.
  EXPECT_EQ(ServerBalance("gem"), eng::Decimal(28)) << "charged once";
  EXPECT_EQ(ServerBalance("cash"), eng::Decimal(160));
  const auto& currency = *hub().userBaseScript->currencyFunctionsScript;
  EXPECT_EQ(currency.GetCurrencyAmount("gem"), eng::Decimal(28));
  EXPECT_EQ(currency.GetCurrencyAmount("cash"), eng::Decimal(160));
}

}  // namespace

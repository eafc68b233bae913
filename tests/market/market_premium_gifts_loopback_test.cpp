// The premium daily gifts against the local server over loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/date_time.h"
#include "engine/core/log.h"
#include "market/market_test_scene.h"
#include "protocol/premium.h"
#include "server/all_routes.h"
#include "server/app_routes.h"
#include "server/clock.h"
#include "server/currency_ledger.h"
#include "server/road_routes.h"
#include "support/loopback_scene.h"

namespace {

using sheep::MarketManagerScript;
namespace wire = protocol::premium;

class PremiumGiftsLoopbackTest : public testing_support::LoopbackSceneTest {
 protected:
  void SetUp() override {
    // The returned gate is kept because the test scripts a lost answer through it.
    gate = sheep::server::RegisterAllRoutes(server.server(), {.control = true});
    LoadLoopbackScene("PremiumGiftsLoopback", {"refresh-secret-9", "w-u9", "u9"}, [this](eng::SceneBuilder& b) {
      testing_support::BuildMarketScene(b, {server->WebsiteBase(0)}, {server->AppBase(0)});
      // As the scene has it: every fresh app-user record rechecks premium.
      sheep::MainScript& hub = *b.world().FindRoot("Hub")->Get<sheep::MainScript>();
      hub.userBaseScript->OnAppUserReCheck.AddPersistent(
          *hub.marketManagerScript, [](MarketManagerScript& m) { m.CheckOpenPremiumFeaturesStarter(); });
    });
    // Two hours of premium and no claim yet, so one day of gifts is due as soon as the client has
    // read this record.
    const std::string started =
        eng::DateTime::FromUnixMs(sheep::server::UnixMsNow() - 2 * 3'600'000).ToIso8601();
    server->state().Update([&](sheep::server::Records& doc) {
      sheep::server::AppAccountRecordIn(doc, "u9", hub().appid) = {
          {"state", ""}, {"top_vip_tier", 1}, {"top_vip_tier_info_start_time", started}, {"currencies", {{"gem", "20"}}}};
    });
    engine->Frame();
  }
  MarketManagerScript& market() { return *hub().marketManagerScript; }
  // Reads the balance from the server's own records, so that it can be compared with what the
  // client shows.
  eng::Decimal ServerGems() {
    eng::Decimal amount;
    server->state().Update([&](sheep::server::Records& doc) {
      amount = sheep::server::CurrencyBalance(sheep::server::AppAccountRecordIn(doc, "u9", hub().appid), "gem");
    });
    return amount;
  }
  // Empty both before the app-user record has arrived and while nothing was claimed, which lets
  // the test wait for a non-empty text.
  std::string Claimed() {
    const auto& appUser = hub().GetPlayerData().appUser;
    return appUser ? appUser->pellowvarne_user.last_time_premium_benefits_claimed : "";
  }

  std::shared_ptr<sheep::server::RoadGate> gate;
};

TEST_F(PremiumGiftsLoopbackTest, AClaimWhoseAnswerWasLostPaysOnceAndTheNextIsNotDueFor23Hours) {
  eng::LogCapture log;
  hub().userBaseScript->FirstCallToAppServers(false);
  // The first call brings the account record, whose listener rechecks premium. Claiming before
  // that would find nothing to collect.
  ASSERT_TRUE(engine->RunUntil([&] { return market().premium_gifts_collectable; }, 30)) << log.All();
  // The server applies the claim and then drops the answer, once. The client has to ask again, and
  // the second request must not pay again.
  gate->SetScript(sheep::server::LocalServer::Kind::App, wire::kClaimGiftsPath,
                  {.drop = true, .dropAfterApply = true, .times = 1});
  market().StartRoutine(market().ClaimPremiumDailyGifts(), "claim");
  ASSERT_TRUE(engine->RunUntil([&] { return !Claimed().empty(); }, 60)) << log.All();
  // 20 + 50 for one day is 70. Paying for the retry too would give 120.
  EXPECT_EQ(ServerGems(), eng::Decimal(70)) << "paid once";
  EXPECT_TRUE(engine->RunUntil([&] { return hub().GetPlayerData().userCurrency["gem"] == eng::Decimal(70); }, 10));
  EXPECT_FALSE(market().premium_gifts_collectable) << "the countdown runs";

  // The claim before was moments ago, so this one must change nothing on the server either.
  market().StartRoutine(market().ClaimPremiumDailyGifts(), "claim again");
  engine->RunFor(5);
  EXPECT_EQ(ServerGems(), eng::Decimal(70)) << "not due again within 23 hours";
}

}  // namespace

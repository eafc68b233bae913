// Rewarded ads against the local server over loopback: the ad network's
// verification callback reaches the server before the reward, and a reward
// without it is credited nowhere but on the screen that the server corrects.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/net/curl_transport.h"
#include "market/admob_test_scene.h"
#include "server/all_routes.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "support/loopback_scene.h"

namespace {

namespace wire = protocol::ads;

// Joins the scene's ads manager and the server's own routes in one test. The scripted ads client
// posts its verification over a Curl transport, so the server's ledger can be checked against what
// the client recorded.
class AdsLoopbackTest : public testing_support::LoopbackSceneTest {
 protected:
  void SetUp() override {
    sheep::server::RegisterAllRoutes(server.server());
    // standIns.ads stays null until this callback sets it. That must come before Register, which
    // hands the pointer to eng::Natives. The verification address is the first app server's base
    // plus the verification path.
    LoadLoopbackScene("AdsLoopback", {"refresh-secret-7", "w-u7", "u7"}, [this](eng::SceneBuilder& b) {
      standIns.ads = std::make_shared<eng::ScriptedAdsClient>(
          eng::AdsSettings{wire::kDefaultVerificationKey, server->AppBase(0) + wire::kVerificationPath},
          std::make_shared<eng::CurlTransport>());
      standIns.consent->Remember(eng::ConsentStatus::NotRequired);
      standIns.consent->consentRequiredInRegion = false;
      standIns.Register();
      testing_support::BuildAdsScene(b, {server->WebsiteBase(0)}, {server->AppBase(0), server->AppBase(1)});
    });
    hub().userBaseScript->appserverurl = server->AppBase(0);
    engine->Frame();
  }
  sheep::AdmobManagerScript& ads() { return *hub().admobManagerScript; }
  eng::Decimal ServerGems() {
    eng::Decimal amount;
    server->state().Update([&](sheep::server::Records& doc) {
      amount = sheep::server::CurrencyBalance(sheep::server::AppAccountRecordIn(doc, "u7", hub().appid), "gem");
    });
    return amount;
  }
  // Holds once the gem claim has the wanted count and an end to its period, with nothing waiting
  // in failedServerRequests. A missing gem entry counts as not yet, so RunUntil can poll this from
  // the start.
  bool ClaimsAnswered(int claimed) {
    auto& claims = hub().GetPlayerData().userCurrencyAdRewardClaimInfoList;
    auto it = claims.find("gem");
    return it != claims.end() && it->second.claimed_in_time_anchor_period == claimed &&
           !it->second.next_time_anchor_time.empty() && hub().GetPlayerData().failedServerRequests.empty();
  }

  testing_support::AdsStandIns standIns;
};

TEST_F(AdsLoopbackTest, OnlyAVerifiedAdIsCreditedAtTheServer) {
  eng::LogCapture log;
  ads().Start();
  ASSERT_TRUE(engine->RunUntil([&] { return ads().admobInitialized && ads().current_available_gift_count > 0; }, 30))
      << log.All();

  ads().StartAdRewardClaimForCurrencyType("gem");
  ASSERT_TRUE(engine->RunUntil([&] { return ServerGems() == eng::Decimal(5) && ClaimsAnswered(1); }, 30)) << log.All();

  // This claim adds 10 to the 5 from the first. Only one verification is posted for the two,
  // because the first claim was the free gift, which needs no ad.
  ads().StartAdRewardClaimForCurrencyType("gem");
  ASSERT_TRUE(engine->RunUntil([&] { return ServerGems() == eng::Decimal(15) && ClaimsAnswered(2); }, 30))
      << log.All();
  EXPECT_EQ(standIns.ads->verificationsPosted().size(), 1u);

  // The network rewards without calling the server: the claim is refused and credits nothing.
  standIns.ads->nextShows = {eng::ScriptedAdsClient::Show::RewardWithoutVerification};
  // A refused claim changes no balance, so the test waits for one more shown ad instead, then runs
  // three more seconds to give a wrong credit time to appear.
  const size_t shown = standIns.ads->shownAds().size();
  ads().StartAdRewardClaimForCurrencyType("gem");
  ASSERT_TRUE(engine->RunUntil([&] { return standIns.ads->shownAds().size() > shown; }, 30)) << log.All();
  engine->RunFor(3);
  EXPECT_EQ(ServerGems(), eng::Decimal(15));
  EXPECT_TRUE(hub().GetPlayerData().failedServerRequests.empty()) << "a refused claim is not kept for a retry";
}

}  // namespace

// Rewarded-ad rewards at the server: only a verified, unused callback of the
// caller for that currency pays an ad claim; the free first claim, the
// period's limit and its end; replays, forged signatures and other apps'
// custom data; a stored claim of another user; and all of it across a restart.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/crypto.h"
#include "engine/base/date_time.h"
#include "protocol/ads.h"
#include "protocol/common.h"
#include "server/ad_reward_routes.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/road_routes.h"
#include "server/state.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::ads;

// The app that the claims are posted for and that the callbacks' custom data names by default. A
// callback naming another app is stored but cannot pay a claim here.
constexpr const char* kApp = "com.tolvern.sheepflock";
constexpr int64_t kStartMs = 1'800'000'000'000;
// Matches the 1 in the rule that Start registers for "gem". Custom data and claim forms carry this
// number, while the ledger is read by the name "gem".
constexpr int kGem = 1;

// Runs the ad reward routes on a local server with a clock the tests can move. Verify plays the ad
// network, Claim and Rules play the guest u1, and Gems reads the resulting balance directly from
// the state.
class AdRewardRoutesTest : public ::testing::Test {
 protected:
  AdRewardRoutesTest() { Start(nullptr); }

  // Replaces the whole server, which is how a restart is played. The old fixture is reset first,
  // because assigning over it would build the new server while the old one still existed. Sign-in
  // happens again each time, so token_ belongs to the current server.
  void Start(std::shared_ptr<State> state) {
    fixture_.reset();
    fixture_ = std::make_unique<LocalServerFixture>(std::move(state));
    auto gate = RegisterRoadRoutes(fixture_->server());
    // The rule as the tests bear it out: currency 1, a period of 60 minutes, at most 3 claims in
    // it, 5 gems for the first claim and 10 for each later one, with the first needing no ad. The
    // clock lambda copies the shared pointer, so the clock lives as long as the routes that read
    // it.
    RegisterAdRewardRoutes(fixture_->server(), gate,
                           {.rules = {{"gem", 1, 60, 3, {5, 10}, true}}, .nowMs = [now = now_] { return now->load(); }});
    token_ = fixture_->AddSignedInGuest("refresh-u1", "u1");
    otherToken_ = fixture_->AddSignedInGuest("refresh-u2", "u2");
  }

  // The ad network's callback, signed with `key`.
  RouteAnswer Verify(const std::string& callbackId, const std::string& user = "u1",
                     const std::string& customData = wire::CustomData(kApp, kGem),
                     const std::string& key = wire::kDefaultVerificationKey) {
    // The signature covers the user, custom data, callback id, ad unit and timestamp. "unit" and 7
    // must therefore stay equal to the form fields sent below, or every callback would be refused
    // as forged.
    const std::string signature = eng::crypto::HexEncode(
        eng::crypto::HmacSha256(key, wire::VerificationMessage(user, customData, callbackId, "unit", 7)));
    // No guest token goes with this call, so the signature alone vouches for the user it names.
    return fixture_->PostForm(std::string("/app1") + wire::kVerificationPath,
                              {{wire::kFieldVerifyUserId, user},
                               {wire::kFieldVerifyCustomData, customData},
                               {wire::kFieldVerifyCallbackId, callbackId},
                               {wire::kFieldVerifyAdUnit, "unit"},
                               {wire::kFieldVerifyTimestampMs, "7"},
                               {wire::kFieldVerifySignature, signature}});
  }
  // The token is u1's whatever claimUser says. Passing another user thus plays a claim whose form
  // disagrees with the signed-in caller.
  RouteAnswer Claim(const std::string& claimUser = "u1", int currency = kGem) {
    return fixture_->PostAppAsGuest(wire::kClaimPath,
                                    {{wire::kFieldCurrencyType, std::to_string(currency)},
                                     {wire::kFieldClaimUserId, claimUser}},
                                    token_, kApp);
  }
  RouteAnswer Rules() { return fixture_->PostAppAsGuest(wire::kRulesPath, {}, token_, kApp); }
  // Goes through Update because AppAccountRecordIn works on the mutable document. The balance
  // comes back as text, so it is compared with "5" and not 5.
  std::string Gems(const std::string& user = "u1") {
    eng::Decimal amount;
    fixture_->server().state().Update(
        [&](Records& doc) { amount = CurrencyBalance(AppAccountRecordIn(doc, user, kApp), "gem"); });
    return amount.ToString();
  }

  std::shared_ptr<std::atomic<int64_t>> now_ = std::make_shared<std::atomic<int64_t>>(kStartMs);
  std::unique_ptr<LocalServerFixture> fixture_;
  std::string token_, otherToken_;
};

// Follows the balance through two periods: 5 free, then 10 and 10 for verified ads make 25 at the
// limit of three claims. The next period adds 5 free and 10 for the callback left over, which
// makes 40.
TEST_F(AdRewardRoutesTest, AFreeGiftThenOnlyVerifiedAdsPayUpToThePeriodsLimit) {
  RouteAnswer gift = Claim();
  ASSERT_EQ(gift.status, 200) << gift.body.dump();
  EXPECT_EQ(gift.body[wire::kClaimed], 1);
  EXPECT_EQ(gift.body[wire::kNextAnchor], eng::DateTime::FromUnixMs(kStartMs + 3'600'000).ToIso8601());
  EXPECT_EQ(Gems(), "5");

  EXPECT_EQ(Claim().code, wire::kCodeNotVerified) << "an ad without its verification callback";
  EXPECT_EQ(Gems(), "5");

  ASSERT_EQ(Verify("cb-1").status, 200);
  // The signature is right again, but the callback id has been seen, so it is refused and adds no
  // second credit.
  EXPECT_EQ(Verify("cb-1").code, wire::kCodeReplayed);
  ASSERT_EQ(Claim().status, 200);
  EXPECT_EQ(Gems(), "15");
  EXPECT_EQ(Claim().code, wire::kCodeNotVerified) << "a replayed callback pays once";

  // Two callbacks are stored but one claim is left in the period. The refusal at the limit must
  // not use up the spare one, since the second claim of the next period depends on it.
  ASSERT_EQ(Verify("cb-2").status, 200);
  ASSERT_EQ(Verify("cb-3").status, 200);
  ASSERT_EQ(Claim().status, 200);
  EXPECT_EQ(Gems(), "25");
  EXPECT_EQ(Claim().code, wire::kCodeLimitReached) << "past the period's limit, a verified ad pays nothing";
  EXPECT_EQ(Gems(), "25");

  // The period's end starts a new one: the first is free again, and the unused callback pays the second.
  *now_ = kStartMs + 3'600'000;
  // Asked at exactly the period's end and before any new claim. The count is already 0 and the
  // anchor empty, so the end itself belongs to the new period and it takes no claim to clear the
  // old one.
  RouteAnswer rules = Rules();
  ASSERT_EQ(rules.status, 200);
  EXPECT_EQ(rules.body[wire::kClaimsKey][0][wire::kClaimed], 0);
  EXPECT_EQ(rules.body[wire::kClaimsKey][0][wire::kNextAnchor], "");
  ASSERT_EQ(Claim().status, 200);
  ASSERT_EQ(Claim().status, 200);
  EXPECT_EQ(Gems(), "40");
}

// Separates callbacks refused on arrival from those that are accepted but do not fit the claim,
// then checks that refused claims leave a good callback unspent.
TEST_F(AdRewardRoutesTest, ForgedOrForeignCallbacksAndOtherUsersClaimsPayNothing) {
  // The free claim is used up first. Otherwise the next claim would pay without any callback and
  // the refusals below would prove nothing.
  ASSERT_EQ(Claim().status, 200);  // the free one
  EXPECT_EQ(Verify("cb-forged", "u1", wire::CustomData(kApp, kGem), "another key").code, wire::kCodeBadSignature);
  // Signed with the right key, so the refusal comes from the layout of the custom data and not
  // from the signature.
  EXPECT_EQ(Verify("cb-bad", "u1", "app=" + std::string(kApp) + ";currency=1").code, wire::kCodeBadCustomData);
  // These three are properly signed and answered with 200. They differ from u1's gem claim in this
  // app by currency, app and user in turn, and that mismatch is what keeps them from paying.
  ASSERT_EQ(Verify("cb-cash", "u1", wire::CustomData(kApp, 0)).status, 200);
  ASSERT_EQ(Verify("cb-other-app", "u1", wire::CustomData("other.app", kGem)).status, 200);
  ASSERT_EQ(Verify("cb-u2", "u2").status, 200);
  EXPECT_EQ(Claim().code, wire::kCodeNotVerified) << "other currency, other app, other user";

  // With a fitting callback waiting, the next three refusals can only come from the claim's own
  // fields. The last claim then still finds the callback and raises 5 to 15.
  ASSERT_EQ(Verify("cb-u1").status, 200);
  EXPECT_EQ(Claim("u2").code, wire::kCodeUserMismatch) << "a stored claim of another user";
  EXPECT_EQ(Claim("").code, wire::kCodeUserMismatch);
  EXPECT_EQ(Claim("u1", 4).code, wire::kCodeUnknownCurrency);
  EXPECT_EQ(Gems(), "5");
  ASSERT_EQ(Claim().status, 200);
  EXPECT_EQ(Gems(), "15");
}

TEST_F(AdRewardRoutesTest, ClaimsAndUsedCallbacksOutlastARestart) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("ad_rewards_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
  std::filesystem::create_directories(dir);
  // Replaces the server made by the constructor with one whose state is kept in a file.
  Start(std::make_shared<State>(dir / "state.db"));
  ASSERT_EQ(Claim().status, 200);
  ASSERT_EQ(Verify("cb-1").status, 200);
  ASSERT_EQ(Claim().status, 200);

  // A second State on the same file has to find what the first one stored. The clock has not
  // moved, so the period is still open and its two claims still count.
  Start(std::make_shared<State>(dir / "state.db"));
  RouteAnswer rules = Rules();
  ASSERT_EQ(rules.status, 200);
  EXPECT_EQ(rules.body[wire::kRulesKey][0][wire::kCollectableAmounts], json::array({5, 10}));
  EXPECT_EQ(rules.body[wire::kClaimsKey][0][wire::kClaimed], 2);
  // The used id is still known after the restart. Two of three claims are taken, so the next
  // refusal is for the missing callback and not for the limit.
  EXPECT_EQ(Verify("cb-1").code, wire::kCodeReplayed);
  EXPECT_EQ(Claim().code, wire::kCodeNotVerified);
  EXPECT_EQ(Gems(), "15");
  // The server and its state go before the folder is deleted, so that no open file stands in the
  // way.
  fixture_.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sheep::server

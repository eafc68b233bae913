// Premium daily gifts at the server: the days are counted from the server's
// own records, paid once per 23 hours, and a retried request pays once.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/date_time.h"
#include "protocol/application.h"
#include "protocol/premium.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/premium_gift_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::premium;
constexpr const char* kApp = "com.test.app";
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kNow = 1767225600000;  // 2026-01-01T00:00:00Z

std::string Iso(int64_t ms) { return eng::DateTime::FromUnixMs(ms).ToIso8601(); }

TEST(PremiumGiftDays, AreCountedFromTheClaimThePremiumStartAndTheEndedSubscription) {
  struct Case {
    const char* what;
    json account;
    int64_t days;
  } cases[] = {
      {"premium, collected 5 h ago", {{"top_vip_tier", 1}, {"last_time_premium_benefits_claimed", Iso(kNow - 5 * kHour)}}, 0},
      {"premium, collected 23 h ago", {{"top_vip_tier", 1}, {"last_time_premium_benefits_claimed", Iso(kNow - 23 * kHour - 1)}}, 1},
      {"premium since 3 d 2 h, never collected",
       {{"top_vip_tier", 1}, {"top_vip_tier_info_start_time", Iso(kNow - 3 * kDay - 2 * kHour)}}, 4},
      {"premium with no start and no claim", {{"top_vip_tier", 1}}, 1},
      {"premium plus an ended subscription of 10 days never collected",
       {{"top_vip_tier", 1},
        {"top_vip_tier_info_start_time", Iso(kNow - 2 * kHour)},
        {"last_ended_subscription_start_time", Iso(kNow - 40 * kDay)},
        {"last_ended_subscription_end_time", Iso(kNow - 30 * kDay)}},
       11 + 1},
      {"former subscriber, collected 3 days before the end",
       {{"last_time_premium_benefits_claimed", Iso(kNow - 33 * kDay)},
        {"last_ended_subscription_start_time", Iso(kNow - 60 * kDay)},
        {"last_ended_subscription_end_time", Iso(kNow - 30 * kDay)}},
       3},
      {"former subscriber, collected after the end - 23 h",
       {{"last_time_premium_benefits_claimed", Iso(kNow - 30 * kDay - 22 * kHour)},
        {"last_ended_subscription_start_time", Iso(kNow - 60 * kDay)},
        {"last_ended_subscription_end_time", Iso(kNow - 30 * kDay)}},
       0},
      {"never premium", json::object(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PremiumGiftDaysDue(c.account, kNow), c.days);
  }
}

class PremiumGiftRoutesTest : public ::testing::Test {
 protected:
  PremiumGiftRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterAppRoutes(fixture_.server(), gate, {.nowMs = [now = now_] { return *now; }});
    RegisterPremiumGiftRoutes(fixture_.server(), gate, {.nowMs = [now = now_] { return *now; }});
    u1_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    fixture_.PostAppAsGuest(protocol::application::kFirstCallPath, {}, u1_, kApp);  // the app account
  }
  void SetAccount(const json& fields) {
    fixture_->state().Update([&](Records& doc) { AppAccountRecordIn(doc, "u1", kApp).merge_patch(fields); });
  }
  RouteAnswer Claim(const std::string& requestId) {
    return fixture_.PostAppAsGuest(wire::kClaimGiftsPath, {{protocol::kFieldRequestId, requestId}}, u1_, kApp);
  }
  eng::Decimal Balance(const char* currency) {
    eng::Decimal amount;
    fixture_->state().Update(
        [&](Records& doc) { amount = CurrencyBalance(AppAccountRecordIn(doc, "u1", kApp), currency); });
    return amount;
  }

  std::shared_ptr<int64_t> now_ = std::make_shared<int64_t>(kNow);
  LocalServerFixture fixture_;
  std::string u1_;
};

TEST_F(PremiumGiftRoutesTest, APremiumUserIsPaidOncePer23HoursAndARetriedRequestPaysOnce) {
  SetAccount({{"top_vip_tier", 1}, {"top_vip_tier_info_start_time", Iso(kNow - 2 * kHour)}});
  const eng::Decimal gemsBefore = Balance("gem");
  RouteAnswer paid = Claim("rid-1");
  ASSERT_EQ(paid.status, 200) << paid.body.dump();
  EXPECT_EQ(paid.body[wire::kClaimedTimePath], Iso(kNow));
  EXPECT_EQ(paid.body["updated_currency_info"].size(), 5u);
  EXPECT_EQ(Balance("gem"), gemsBefore + eng::Decimal(50));
  EXPECT_EQ(Balance("light_bulb"), eng::Decimal(1));

  RouteAnswer retried = Claim("rid-1");  // the answer was lost; the road sends the same request again
  EXPECT_EQ(retried.status, 200);
  EXPECT_EQ(retried.body, paid.body);
  EXPECT_EQ(Balance("gem"), gemsBefore + eng::Decimal(50)) << "paid once";

  *now_ += 22 * kHour;
  RouteAnswer early = Claim("rid-2");
  EXPECT_EQ(early.status, 409);
  EXPECT_EQ(early.code, wire::kCodeNothingDue);
  EXPECT_EQ(Balance("gem"), gemsBefore + eng::Decimal(50));

  *now_ += kHour + 1;
  ASSERT_EQ(Claim("rid-3").status, 200);
  EXPECT_EQ(Balance("gem"), gemsBefore + eng::Decimal(100));
  EXPECT_EQ(Balance("cash"), eng::Decimal(500 + 1500)) << "the start amount and two days of cash";
}

TEST_F(PremiumGiftRoutesTest, ALapsedPeriodIsServedAsTheEndedSubscriptionAndItsOwedDaysArePaidOnce) {
  SetAccount({{"top_vip_tier", 1},
              {"top_vip_tier_info_start_time", Iso(kNow - 10 * kDay)},
              {"top_vip_tier_info_end_time", Iso(kNow - 3 * kDay)},
              {"last_time_premium_benefits_claimed", Iso(kNow - 6 * kDay)}});
  RouteAnswer first = fixture_.PostAppAsGuest(protocol::application::kFirstCallPath, {}, u1_, kApp);
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body["top_vip_tier"], 0);
  EXPECT_EQ(first.body["last_ended_subscription_start_time"], Iso(kNow - 10 * kDay));
  EXPECT_EQ(first.body["last_ended_subscription_end_time"], Iso(kNow - 3 * kDay));
  EXPECT_EQ(first.body["pellowvarne_user"]["last_time_premium_benefits_claimed"], Iso(kNow - 6 * kDay));

  const eng::Decimal gemsBefore = Balance("gem");
  RouteAnswer paid = Claim("rid-1");
  ASSERT_EQ(paid.status, 200) << paid.body.dump();
  EXPECT_EQ(Balance("gem"), gemsBefore + eng::Decimal(3 * 50)) << "the three days from the claim to the end";
  EXPECT_EQ(Claim("rid-2").code, wire::kCodeNothingDue) << "the ended subscription is collected";
}

TEST_F(PremiumGiftRoutesTest, AnEndedSubscriptionSetForATestIsServedAndNothingIsDueWithoutOne) {
  EXPECT_EQ(Claim("rid-0").code, wire::kCodeNothingDue) << "never premium";
  ASSERT_TRUE(SetEndedSubscription(fixture_->state(), "u1", kApp, Iso(kNow - 5 * kDay), Iso(kNow - kDay)));
  RouteAnswer first = fixture_.PostAppAsGuest(protocol::application::kFirstCallPath, {}, u1_, kApp);
  EXPECT_EQ(first.body["last_ended_subscription_end_time"], Iso(kNow - kDay));
  ASSERT_EQ(Claim("rid-1").status, 200);
  EXPECT_EQ(Balance("wooden_plank"), eng::Decimal(3 * 5)) << "five days of planks";
}

}  // namespace
}  // namespace sheep::server

// Building purchases and revenue at the server: prices from the level table,
// constructions on the server's clock, payment all or nothing, one charge per
// request id, and the revenue at its boundaries.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "protocol/building_economy.h"
#include "protocol/common.h"
#include "protocol/farm.h"
#include "server/app_routes.h"
#include "server/building_revenue_routes.h"
#include "server/building_upgrade_routes.h"
#include "server/farm_routes.h"
#include "server/farm_state.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::building_economy;
namespace farm = protocol::farm;

constexpr const char* kApp = "app-test";
constexpr int64_t kStartMs = 1'800'000'000'000;
constexpr int64_t kHourMs = 3'600'000;

class BuildingEconomyRoutesTest : public ::testing::Test {
 protected:
  BuildingEconomyRoutesTest() {
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterFarmRoutes(fixture_.server(), gate, {.nowMs = [now = now_] { return now->load(); }});
    BuildingEconomyRouteOptions options{.nowMs = [now = now_] { return now->load(); }};
    RegisterBuildingUpgradeRoutes(fixture_.server(), gate, options);
    RegisterBuildingRevenueRoutes(fixture_.server(), gate, options);
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    EXPECT_FALSE(token_.empty());
  }
  State& state() { return fixture_->state(); }

  // The caller's farm holds these buildings (in place of its own records of
  // their places) and its app account these balances.
  void Seed(const std::vector<json>& buildings, const json& currencies) {
    state().Update([&](Records& doc) {
      json& farmRecord = FarmUserRecordIn(doc, "u1");
      for (const json& b : buildings) {
        if (json* kept = FindFarmBuilding(farmRecord, b["building_type"], b["building_slot_index"])) *kept = b;
        else farmRecord[kFarmBuildingsKey].push_back(b);
      }
      AppAccountRecordIn(doc, "u1", kApp) = {{"currencies", currencies}};
    });
  }
  // The star map's awards come with the stars: a gem mine at 4, a toll booth at 7, a hotel at 10.
  void SetStars(int stars) {
    state().Update([&](Records& doc) {
      FarmUserRecordIn(doc, "u1")["user_cert_stars_info"]["beautiful_farms_comitee_stars"] = stars;
    });
  }
  json Fetched() {
    return fixture_.PostForm(std::string("/app1") + farm::kUserBuildingsInfoPath,
                             {{protocol::kFieldGuestToken, token_}, {protocol::kFieldAppId, kApp}})
        .body;
  }
  static json Building(int kind, int level, int slot = 0) {
    return {{"building_type", kind},          {"building_slot_index", slot}, {"building_skin_id", 1},
            {"level", level},                 {"construction_start_time", ""}, {"construction_end_time", ""},
            {"in_construction", false}};
  }
  using Answer = RouteAnswer;
  Answer Post(const char* path, int kind, int slot = 0, std::string requestId = "") {
    httplib::Params form{{protocol::kFieldGuestToken, token_},
                         {protocol::kFieldAppId, kApp},
                         {farm::kFieldBuildingType, std::to_string(kind)},
                         {farm::kFieldBuildingSlotIndex, std::to_string(slot)}};
    if (!requestId.empty()) form.emplace(protocol::kFieldRequestId, requestId);
    return fixture_.PostForm(std::string("/app1") + path, form);
  }
  json Stored(int kind, int slot = 0) {
    json out;
    state().Read([&](const Records& doc) {
      if (const json* f = FindFarmUserRecord(doc, "u1")) {
        json copy = *f;
        if (json* b = FindFarmBuilding(copy, kind, slot)) out = *b;
      }
    });
    return out;
  }
  std::string Balance(const char* currency) {
    std::string out;
    state().Update([&](Records& doc) { out = CurrencyBalance(AppAccountRecordIn(doc, "u1", kApp), currency).ToString(); });
    return out;
  }
  static std::string Iso(int64_t ms) { return eng::DateTime::FromUnixMs(ms).ToIso8601(); }

  std::shared_ptr<std::atomic<int64_t>> now_ = std::make_shared<std::atomic<int64_t>>(kStartMs);
  LocalServerFixture fixture_;
  std::string token_;
};

TEST_F(BuildingEconomyRoutesTest, AnUpgradeIsPricedFromTheTableTimedOnTheServerClockAndChargedOncePerRequestId) {
  Seed({Building(1, 0)}, {{"cash", "1000"}, {"gem", "20"}});
  const UpgradeQuote quote = QuoteUpgrade(*BuildingTableFor(1), 0);
  ASSERT_TRUE(quote.can_upgrade);
  const std::string expected = (eng::Decimal(1000) - quote.price[0].second).ToString();

  Answer bought = Post(wire::kBuyUpgradeBuildingPath, 1, 0, "req-1");
  ASSERT_EQ(bought.status, 200) << bought.body.dump();
  EXPECT_EQ(Balance("cash"), expected);
  EXPECT_EQ(bought.body["updated_currency_info"][0]["count"], expected);
  EXPECT_EQ(bought.body["buildings_state_save_counter"], 1);
  EXPECT_EQ(Stored(1)["construction_end_time"], Iso(kStartMs + static_cast<int64_t>(quote.seconds * 1000)));
  EXPECT_EQ(Stored(1)["level"], 0) << "the level rises when the construction ends";

  // The same request again (its answer was lost) gets the kept answer: no second charge.
  Answer again = Post(wire::kBuyUpgradeBuildingPath, 1, 0, "req-1");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, bought.body);
  EXPECT_EQ(Balance("cash"), expected);
  // A new request while it builds is refused and charges nothing.
  EXPECT_EQ(Post(wire::kBuyUpgradeBuildingPath, 1, 0, "req-2").code, wire::kCodeAlreadyUnderConstruction);
  EXPECT_EQ(Balance("cash"), expected);

  // At its end on the server's clock the level is taken, and the next upgrade may start.
  now_->store(kStartMs + static_cast<int64_t>(quote.seconds * 1000));
  Answer next = Post(wire::kBuyUpgradeBuildingPath, 1, 0, "req-3");
  ASSERT_EQ(next.status, 200) << next.body.dump();
  EXPECT_EQ(next.body["updated_building_info"]["level"], 1);
}

TEST_F(BuildingEconomyRoutesTest, RefusedUpgradesChangeNothing) {
  Seed({Building(1, 0), Building(2, 5), Building(3, 20), Building(4, 0)}, {{"cash", "100"}});
  struct Case {
    int kind, slot;
    int status;
    const char* code;
  } cases[] = {
      {2, 0, 409, wire::kCodeFarmHouseLevelTooLow},   // the barn's next range needs farm house 5
      {3, 0, 409, wire::kCodeAlreadyTopLevel},        // the table ends at 20
      {4, 0, 402, protocol::kCodeNotEnoughCurrency},  // 100 cash is too little
      {6, 1, 404, wire::kCodeNoBuildingRecord},       // an extra place the farm house has not opened
      {8, 0, 409, wire::kCodeAwardCapReached},        // no gem mine award yet
      {7, 0, 400, wire::kCodeNoBuildingRecord},       // not an upgradable kind
      {4, 1, 400, wire::kCodeNoBuildingRecord},       // a kind with one place
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Answer a = Post(wire::kBuyUpgradeBuildingPath, c.kind, c.slot, "refused-" + std::to_string(n++));
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.code, c.code);
    EXPECT_EQ(Balance("cash"), "100");
    EXPECT_EQ(Stored(4)["in_construction"], false);
  }
}

// A new player grows the farm from nothing: every place holds a level-0
// record whose first purchase builds it, and the farm house opens the extra
// building places one by one.
TEST_F(BuildingEconomyRoutesTest, ANewFarmHasAPlaceForEachBuildingAndTheFarmHouseOpensMore) {
  const json fresh = Fetched();
  std::vector<std::pair<int, int>> places;
  for (const json& b : fresh["user_buildings_info"]) {
    places.emplace_back(b["building_type"], b["building_slot_index"]);
    if (b["building_type"] != 11) {
      EXPECT_EQ(b["level"], 0) << b.dump();
    }
  }
  const std::vector<std::pair<int, int>> expected{{11, 0}, {11, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                                                  {5, 0},  {8, 0},  {9, 0}, {10, 0}, {6, 0}};
  EXPECT_EQ(places, expected);

  Seed({}, {{"cash", "100000"}, {"gem", "100"}});
  Answer barn = Post(wire::kBuyUpgradeBuildingPath, 2, 0, "barn");
  ASSERT_EQ(barn.status, 200) << barn.body.dump();
  EXPECT_EQ(Stored(2)["in_construction"], true);
  EXPECT_EQ(Post(wire::kBuyUpgradeBuildingPath, 6, 0, "extra-0").status, 200);
  EXPECT_EQ(Post(wire::kBuyUpgradeBuildingPath, 6, 1, "extra-1").code, wire::kCodeNoBuildingRecord);

  // The farm house's sixth level opens a second extra place; the fetch that
  // sees it first raises the counter, so copies without it are stale.
  Seed({Building(1, 6)}, {{"cash", "100000"}, {"gem", "100"}});
  const int counter = Fetched()["buildings_state_save_counter"];
  EXPECT_EQ(Stored(6, 1)["level"], 0);
  EXPECT_EQ(Fetched()["buildings_state_save_counter"], counter) << "raised once, when the place opened";
  EXPECT_EQ(Post(wire::kBuyUpgradeBuildingPath, 6, 1, "extra-1b").status, 200);
  EXPECT_TRUE(Stored(6, 2).is_null());
}

// Each certificate award of a revenue kind allows that building one level.
TEST_F(BuildingEconomyRoutesTest, ARevenueBuildingTakesOneLevelPerAwardOfItsKind) {
  struct Case {
    int kind, level, stars;
    bool allowed;
  } cases[] = {
      {8, 0, 3, false}, {8, 0, 4, true},   {8, 1, 13, false}, {8, 1, 14, true},  // gem mine awards at 4, 14, 24
      {9, 0, 6, false}, {9, 0, 7, true},   {9, 2, 27, true},  {9, 3, 30, false},  // toll booth at 7, 17, 27
      {10, 0, 9, false}, {10, 2, 30, true},                                       // hotel at 10, 20, 30
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level << " stars " << c.stars);
    Seed({Building(c.kind, c.level)}, {{"cash", "1000000"}, {"wooden_plank", "100"}});
    SetStars(c.stars);
    Answer a = Post(wire::kBuyUpgradeBuildingPath, c.kind, 0, "cap-" + std::to_string(n++));
    EXPECT_EQ(a.status, c.allowed ? 200 : 409) << a.body.dump();
    EXPECT_EQ(a.code, c.allowed ? "" : wire::kCodeAwardCapReached);
    EXPECT_EQ(Stored(c.kind)["in_construction"], c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(Balance("cash"), "1000000");
    }
  }
}

TEST_F(BuildingEconomyRoutesTest, FinishingForGemsPricesTheTimeLeftOnTheServerClock) {
  Seed({Building(1, 0)}, {{"cash", "1000"}, {"gem", "10"}});
  EXPECT_EQ(Post(wire::kFinishUpgradeWithGemPath, 1, 0, "f-0").code, wire::kCodeNotUnderConstruction);
  ASSERT_EQ(Post(wire::kBuyUpgradeBuildingPath, 1, 0, "b-1").status, 200);
  Answer finished = Post(wire::kFinishUpgradeWithGemPath, 1, 0, "f-1");
  ASSERT_EQ(finished.status, 200) << finished.body.dump();
  EXPECT_EQ(Balance("gem"), "7") << "under 15 minutes left costs 3 gems";
  EXPECT_EQ(Stored(1)["level"], 1);
  EXPECT_EQ(Stored(1)["in_construction"], false);
  EXPECT_EQ(Post(wire::kFinishUpgradeWithGemPath, 1, 0, "f-1").body, finished.body) << "kept, not charged again";
  EXPECT_EQ(Balance("gem"), "7");

  struct Cost {
    double seconds, gems;
  } costs[] = {{-5, 3},     {900, 3},    {901, 4},     {1320, 4},    {1321, 5},   {1800, 5},
               {2700, 6},   {10800, 15}, {12600, 16},  {46800, 35},  {50400, 36}, {50401, 36}};
  for (const Cost& c : costs) EXPECT_EQ(FinishUpgradeGemCost(c.seconds), c.gems) << c.seconds;
}

TEST_F(BuildingEconomyRoutesTest, RevenueIsPaidAtExactPeriodEndsUpToTheCapacityAndOnlyOnceTheClockStarted) {
  Seed({Building(8, 0)}, {{"cash", "100000"}, {"gem", "0"}});
  SetStars(4);  // the gem mine's first award
  // Before the first purchase nothing waits and the clock stays unset.
  Answer early = Post(wire::kCollectBuildingRevenuePath, 8, 0, "c-0");
  ASSERT_EQ(early.status, 200);
  EXPECT_EQ(early.body[wire::kCollectionTimePath], "");
  ASSERT_EQ(Post(wire::kBuyUpgradeBuildingPath, 8, 0, "b-8").status, 200);
  const int64_t purchase = kStartMs;
  now_->store(purchase + 10 * kHourMs);  // the construction is over; level 1
  const double perDay = BuildingStatValue(*BuildingTableFor(8), 1, farm::kStatGemMineRevenuePerDay);
  const double capacity = BuildingStatValue(*BuildingTableFor(8), 1, farm::kStatGemMineRevenueCapacity);
  ASSERT_EQ(perDay, 3);
  const int64_t period = 24 * kHourMs / 3;  // one gem

  // The clock started at the purchase: 10 hours give one whole gem.
  Answer first = Post(wire::kCollectBuildingRevenuePath, 8, 0, "c-1");
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_EQ(Balance("gem"), "1");
  EXPECT_EQ(first.body[wire::kCollectionTimePath], Iso(purchase + 10 * kHourMs));
  EXPECT_EQ(Post(wire::kCollectBuildingRevenuePath, 8, 0, "c-1").body, first.body);
  EXPECT_EQ(Balance("gem"), "1") << "a repeated request id pays once";

  now_->store(purchase + 10 * kHourMs + 2 * period);  // exactly two periods
  ASSERT_EQ(Post(wire::kCollectBuildingRevenuePath, 8, 0, "c-2").status, 200);
  EXPECT_EQ(Balance("gem"), "3");
  now_->store(now_->load() + 30 * 24 * kHourMs);  // far past the capacity
  ASSERT_EQ(Post(wire::kCollectBuildingRevenuePath, 8, 0, "c-3").status, 200);
  EXPECT_EQ(Balance("gem"), (eng::Decimal(3) + eng::Decimal::FromDouble(capacity)).ToString());

  EXPECT_EQ(Post(wire::kCollectBuildingRevenuePath, 5, 0, "c-4").code, wire::kCodeNotARevenueBuilding);
  Answer otherSlot = Post(wire::kCollectBuildingRevenuePath, 8, 1, "c-5");
  EXPECT_EQ(otherSlot.status, 200);
  EXPECT_EQ(otherSlot.body[wire::kCollectionTimePath], "");

  struct Earned {
    int64_t ms;
    double perDay, capacity, amount;
  } earned[] = {{period - 1, 3, 15, 0}, {period, 3, 15, 1}, {90 * 60'000, 24, 100, 1},
                {10 * kHourMs, 24, 10, 10}, {11 * kHourMs, 24, 10, 10}, {kHourMs, 0, 10, 0}, {-kHourMs, 24, 10, 0}};
  for (const Earned& e : earned) EXPECT_EQ(EarnedRevenue(e.ms, e.perDay, e.capacity), e.amount) << e.ms;
}

}  // namespace
}  // namespace sheep::server

// Building revenue: the waiting amount at its boundaries, the revenue icons,
// and the collection with its local credit, the server's time and refusals.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/main_script.h"
#include "core/player_data.h"
#include "core/server_answers.h"
#include "farm/building_economy_scene.h"
#include "protocol/application.h"
#include "protocol/building_economy.h"
#include "protocol/farm.h"
#include "farm/farm_test_parts.h"
#include "support/scripted_transport.h"

using namespace sheep;
namespace wire = protocol::building_economy;
namespace farm_wire = protocol::farm;
using Stat = GameGeneralBuildingLevelInfo_BuildingLevelInfo_Stat;

namespace {

constexpr double kHour = 3600;

// A signed-in player with one level 1 building of each revenue kind. At 24 a day the gem mine
// earns one gem an hour, so the hours since its last collection can be read directly as gems
// waiting, up to 10.
class BuildingRevenueTest : public testing_support::ScriptedFarmSceneTest {
 protected:
  void SetUp() override {
    eng::World::RegisterScene("BuildingRevenue", [](eng::SceneBuilder& b) {
      testing_support::BuildBuildingEconomyScene(b, {testing_support::kEconomyApp});
    });
    UseScriptedTransport();
    engine->world().LoadSceneNow("BuildingRevenue");
    account().appserverurl = testing_support::kEconomyApp;
    testing_support::SignInGuestWithFreshToken(data(), account());
    GetUserResultObject user;
    user.user_id = "u1";
    data().user = user;
    AppUserObject app;
    app.pellowvarne_user.user_id = "u1";
    // The first two counts are the cash, 100, and the gems, 5. The collection tests add to these
    // balances.
    app.user_currency_info = {"100", "5", "0", "0", "0"};
    data().appUser = app;
    // Every revenue kind at level 1: 24 a day, up to 10.
    auto& table = data().general_building_level_info.emplace().building_level_info;
    for (auto* kind : {&table.gem_mine, &table.toll_booth, &table.hotel}) {
      kind->building_stats.resize(1);
      // One range that reaches to level 10 covers the level 1 buildings. No increments are set, so
      // the buildings earn just the base values given below.
      kind->building_stats[0].to_level = 10;
    }
    table.gem_mine.building_stats[0].base_stats = {Stat{farm_wire::kStatGemMineRevenuePerDay, 24},
                                                   Stat{farm_wire::kStatGemMineRevenueCapacity, 10}};
    // With a rate of 0 the toll booth gathers nothing, however long ago it was collected, although
    // it has room for 10.
    table.toll_booth.building_stats[0].base_stats = {Stat{farm_wire::kStatTollBoothRevenuePerDay, 0},
                                                     Stat{farm_wire::kStatTollBoothRevenueCapacity, 10}};
    // At twice the gem mine's rate the hotel earns two an hour and is full after five hours.
    table.hotel.building_stats[0].base_stats = {Stat{farm_wire::kStatHotelRevenuePerDay, 48},
                                                Stat{farm_wire::kStatHotelRevenueCapacity, 10}};
    data().farm_cert_stars_info.emplace();
    data().game_type_leagues_info.emplace();
    auto& buildings = data().saved_user_buildings_info.emplace();
    for (int kind : {building_kind::GemMine, building_kind::TollBooth, building_kind::Hotel}) {
      UserBuildingsInfoResult_UserBuildingInfoObject r;
      r.building_type = kind;
      r.level = 1;
      buildings.user_buildings_info.push_back(r);
    }
    data().buildings_state_save_counter = 0;
    engine->Frame();
    // The starting balances are taken from appUser, so this has to come after appUser is filled.
    // Amount() reads from the currency script and not from appUser.
    currencies().InitCurrencyFromAppUser();
  }
  FarmManagerScript& farm() { return *engine->world().FindRoot("Farm")->Get<FarmManagerScript>(); }
  CurrencyFunctionsScript& currencies() {
    return *engine->world().FindRoot("Currency")->Get<CurrencyFunctionsScript>();
  }
  AppUserObject_user& user() { return data().appUser->pellowvarne_user; }
  // The last collection `hoursAgo` before the server's now.
  std::string Ago(double hoursAgo) { return FarmDateTimeText(hub().GetServerCorrectedNow().AddSeconds(-hoursAgo * kHour)); }
  // Requests are counted by the end of their address, so the host they went to makes no
  // difference.
  int Sent(const char* path) const {
    int n = 0;
    for (const auto& r : net->sent()) n += r.url.ends_with(path) ? 1 : 0;
    return n;
  }
  // An entry in the list is not enough: its icon must still have a transform to count as shown.
  bool IconShown(int kind, const char* iconKind) {
    for (const auto& icon : farm().shownTopIconButtons)
      if (icon.buildingType == kind && icon.iconKind == iconKind && icon.iconTransform) return true;
    return false;
  }
  std::string Amount(const char* key) { return currencies().GetCurrencyAmount(key).ToString(); }

};

TEST_F(BuildingRevenueTest, TheWaitingAmountGrowsPerDayIsFlooredAndStopsAtTheCapacity) {
  struct Case {
    double hoursAgo;  // < 0: never collected
    double amount;
    bool over;
  } cases[] = {
      {1.5, 1, false},              // 1.5 floored
      {1, 1, false},                // exactly one period
      {1 - 1.0 / kHour, 0, false},  // a second short of it
      {10, 10, false},              // exactly the capacity
      {11, 10, true},               // past it
      {-1, 0, false},               // the clock has not started
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hoursAgo);
    // A negative number of hours stands for a missing time, stored as empty text. No frame runs
    // between this line and the question below, so an hour stays exactly an hour and the boundary
    // cases are not blurred.
    user().last_time_gem_mine_collected = c.hoursAgo < 0 ? "" : Ago(c.hoursAgo);
    // 1.5 hours earn 1.5, floored to 1; 11 hours earn 11, cut to 10. The flag needs more than the
    // capacity, so exactly 10 hours give the full 10 with the flag still false.
    const FarmManagerScript::BuildingRevenue revenue = farm().GetBuildingRevenue(building_kind::GemMine);
    EXPECT_EQ(revenue.amount, c.amount);
    EXPECT_EQ(revenue.over_capacity, c.over);
  }
  // A rate of 0, a kind that earns nothing, and no record wait nothing.
  user().last_time_toll_booth_money_collected = Ago(5);
  EXPECT_EQ(farm().GetBuildingRevenue(building_kind::TollBooth).amount, 0);
  EXPECT_EQ(farm().GetBuildingRevenue(building_kind::Barn).amount, 0);
  data().saved_user_buildings_info->user_buildings_info.clear();
  // The last case of the loop left this time empty, which alone would give 0. Setting it five
  // hours back makes sure that the 0 comes from the missing record.
  user().last_time_gem_mine_collected = Ago(5);
  EXPECT_EQ(farm().GetBuildingRevenue(building_kind::GemMine).amount, 0);
}

TEST_F(BuildingRevenueTest, IconsShowOverBuildingsWithSomethingWaitingAndGoWhenItIsCollected) {
  user().last_time_gem_mine_collected = Ago(2);
  user().last_time_toll_booth_money_collected = Ago(2);  // earns nothing at rate 0
  user().last_time_hotel_money_collected = "";
  // The check is called directly here, so the first three expectations do not depend on when the
  // timed check is due.
  farm().CheckDailyRevenueFromBuildings();
  EXPECT_TRUE(IconShown(building_kind::GemMine, FarmManagerScript::kGemRevenueIcon));
  EXPECT_FALSE(IconShown(building_kind::TollBooth, FarmManagerScript::kCashRevenueIcon));
  EXPECT_FALSE(IconShown(building_kind::Hotel, FarmManagerScript::kCashRevenueIcon));

  // The 30-second check finds the hotel's first earnings.
  user().last_time_hotel_money_collected = Ago(1);
  // Half a second past the interval leaves room for one timed check. An hour at 48 a day has put 2
  // in the hotel by then.
  engine->RunFor(FarmManagerScript::kDailyRevenueCheckSeconds + 0.5);
  EXPECT_TRUE(IconShown(building_kind::Hotel, FarmManagerScript::kCashRevenueIcon));

  net->On("POST", std::string("*") + wire::kCollectBuildingRevenuePath).Reply(200, R"({"updated_currency_info":[]})");
  eng::RoutineHandle call = farm().CollectBuildingRevenueCall(building_kind::GemMine, 0);
  // The icon is looked at only once the call has ended. A call that still runs after 5 seconds
  // fails the test here.
  ASSERT_TRUE(engine->RunUntil([&] { return !call.Running(); }, 5));
  EXPECT_FALSE(IconShown(building_kind::GemMine, FarmManagerScript::kGemRevenueIcon));
}

TEST_F(BuildingRevenueTest, ACollectionCreditsItsOwnBuildingsAmountAndTakesTheServersTime) {
  // Two answers are scripted for the same path, and the first serves one call only. The calls
  // below therefore have to keep their order: the other slot first, then slot 0.
  net->On("POST", std::string("*") + wire::kCollectBuildingRevenuePath)
      .Reply(200, R"({"updated_currency_info":[],"last_time_collected":""})")
      .Times(1);
  net->On("POST", std::string("*") + wire::kCollectBuildingRevenuePath)
      .Reply(200, R"({"updated_currency_info":[{"name":"cash","count":"104","change":"4"}],
                      "last_time_collected":"2030-01-02T03:04:05Z"})");
  // The three gems waiting in the mine are a control: a collection that credited the wrong
  // building would move the gem balance away from 5.
  user().last_time_gem_mine_collected = Ago(3);
  user().last_time_hotel_money_collected = Ago(2);  // 48 a day: 4 waiting

  // Another slot sends the call but changes nothing here.
  const std::string hotelClock = user().last_time_hotel_money_collected;
  // No hotel is saved for slot 1, so no cash is credited and the time of the hotel in slot 0 is
  // kept. The empty last_time_collected in the answer does not overwrite it either.
  eng::RoutineHandle other = farm().CollectBuildingRevenueCall(building_kind::Hotel, 1);
  EXPECT_EQ(Amount("cash"), "100");
  ASSERT_TRUE(engine->RunUntil([&] { return !other.Running(); }, 5));
  EXPECT_EQ(user().last_time_hotel_money_collected, hotelClock);
  EXPECT_EQ(Sent(wire::kCollectBuildingRevenuePath), 1);

  eng::RoutineHandle hotel = farm().CollectBuildingRevenueCall(building_kind::Hotel, 0);
  // No frame has run since the call was started, so the credit is made before any answer: 100 + 4
  // = 104. The same goes for the collection time, which is set to the server-corrected now for the
  // meantime.
  EXPECT_EQ(Amount("cash"), "104") << "the hotel's own amount, in cash";
  EXPECT_EQ(Amount("gem"), "5");
  EXPECT_EQ(ParseServerDateTime(user().last_time_hotel_money_collected), hub().GetServerCorrectedNow());
  ASSERT_TRUE(engine->RunUntil([&] { return !hotel.Running(); }, 5));
  // The time from the answer replaces the local one that was set when the call started.
  EXPECT_EQ(user().last_time_hotel_money_collected, "2030-01-02T03:04:05Z");
  const auto sent = net->LastSentTo(wire::kCollectBuildingRevenuePath);
  EXPECT_EQ(testing_support::FieldOf(sent.form, farm_wire::kFieldBuildingType), "10");
  EXPECT_EQ(testing_support::FieldOf(sent.form, farm_wire::kFieldBuildingSlotIndex), "0");
  // FieldOf is expected to give this marker for a field that is missing, so the check asks only
  // that a request id was sent, whatever its value.
  EXPECT_NE(testing_support::FieldOf(sent.form, protocol::kFieldRequestId), "<absent>");
}

TEST_F(BuildingRevenueTest, ARefusedCollectionIsRepairedByTheFullRefresh) {
  net->On("POST", std::string("*") + wire::kCollectBuildingRevenuePath)
      .Reply(400, R"({"errors":{"code":"not_a_revenue_building"}})");
  user().last_time_gem_mine_collected = Ago(3);
  // Signing in and loading may have sent first calls already, so only the difference from this
  // count matters.
  const int firstCalls = Sent(protocol::application::kFirstCallPath);
  eng::RoutineHandle call = farm().CollectBuildingRevenueCall(building_kind::GemMine, 0);
  // Three hours at one an hour are added to the 5 gems, giving 8, although the server is going to
  // refuse.
  EXPECT_EQ(Amount("gem"), "8") << "credited at once; the refresh brings the true balance";
  ASSERT_TRUE(engine->RunUntil([&] { return !call.Running(); }, 5));
  // The refresh may go out just after the collection call has ended, so a little more time is run
  // before counting.
  engine->RunFor(0.5);
  EXPECT_GE(Sent(protocol::application::kFirstCallPath) - firstCalls, 1);
}

}  // namespace

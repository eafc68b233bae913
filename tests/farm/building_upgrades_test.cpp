// Building upgrades: the level-table lookups, the purchase and the finish for
// gems with their local change, refusals and lost answers, the check that
// notices finished constructions, and the purchase against the local server.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/base/json_fields.h"
#include "engine/core/log.h"
#include "engine/net/curl_transport.h"
#include "engine/runtime/clock.h"
#include "farm/building_economy_scene.h"
#include "protocol/application.h"
#include "protocol/building_economy.h"
#include "protocol/farm.h"
#include "server/all_routes.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/farm_state.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"
#include "farm/farm_test_parts.h"
#include "support/scripted_transport.h"

using namespace sheep;
namespace wire = protocol::building_economy;
namespace farm_wire = protocol::farm;
using Record = UserBuildingsInfoResult_UserBuildingInfoObject;

namespace {

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa". The tests use it to show that a dialog appears exactly once.
int Count(const std::string& all, const std::string& part) {
  int n = 0;
  for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
  return n;
}

Record Building(int kind, int level, int slot = 0) {
  Record r;
  r.building_type = kind;
  r.building_slot_index = slot;
  r.level = level;
  return r;
}

// Runs the farm scene against a scripted transport, so each answer is chosen by the test and each
// request can be looked up afterwards. A test usually calls Load, sets an Answer, starts a farm
// call, checks the local change before running a frame, and then runs the engine until the call
// ends.
class BuildingUpgradesTest : public testing_support::ScriptedFarmSceneTest {
 protected:
  // Only registers the scene; Load builds it, so a test can call Load several times and get a new
  // scene each time.
  void SetUp() override {
    eng::World::RegisterScene("BuildingUpgrades", [](eng::SceneBuilder& b) {
      testing_support::BuildBuildingEconomyScene(b, {testing_support::kEconomyApp});
    });
    UseScriptedTransport();
  }
  // Signed in, every table current, the farm house at `houseLevel`, 5000 cash and 10 planks and gems.
  void Load(std::vector<Record> buildings, int houseLevel = 0) {
    engine->world().LoadSceneNow("BuildingUpgrades");
    account().appserverurl = testing_support::kEconomyApp;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user = testing_support::UserRecord("w-u1", "u1");
    AppUserObject app;
    app.pellowvarne_user.user_id = "u1";
    // The same counter goes into the app user, the saved buildings and the player data. A
    // difference between them would make the farm fetch the buildings again and disturb the tests
    // that count requests.
    app.pellowvarne_user.buildings_state_save_counter = kCounter;
    app.user_currency_info = {"5000", "10", "0", "0", "10"};
    data().appUser = app;
    auto& table = data().general_building_level_info.emplace().building_level_info;
    // Three kinds share one table of two ranges; the others, such as the hotel, keep an empty one,
    // which the first test relies on.
    table.farm_house = table.barn = table.gem_mine = testing_support::TwoRangeTable();
    // Present but empty, so these tables count as loaded without holding any rows.
    data().farm_cert_stars_info.emplace();
    data().game_type_leagues_info.emplace();
    // The farm house goes in front of the given records, so a test passes only the other buildings
    // and sets the house by its level.
    buildings.insert(buildings.begin(), Building(building_kind::FarmHouse, houseLevel));
    data().saved_user_buildings_info.emplace().user_buildings_info = std::move(buildings);
    data().saved_user_buildings_info->buildings_state_save_counter = kCounter;
    data().buildings_state_save_counter = kCounter;
    engine->Frame();
    // Reads the balances from the app user set above, so it has to come after that assignment;
    // otherwise the currencies would not show the 5000 cash.
    currencies().InitCurrencyFromAppUser();
  }
  void Answer(const char* path, long status, std::string body) {
    // The leading star lets the answer match whichever host the request goes to.
    net->On("POST", std::string("*") + path).Reply(status, std::move(body));
  }
  // Counts over everything the current transport has sent, including requests made while loading.
  // Tests that care about one call subtract a count taken beforehand.
  int Sent(const char* path) const {
    int n = 0;
    for (const auto& r : net->sent()) n += r.url.ends_with(path) ? 1 : 0;
    return n;
  }
  // Each match overwrites the one before, so the newest remains; with no match the result is
  // empty, which is why the tests assert it first.
  std::optional<eng::ScriptedTransport::SentRequest> LastSent(const char* path) const {
    std::optional<eng::ScriptedTransport::SentRequest> last;
    for (const auto& r : net->sent())
      if (r.url.ends_with(path)) last = r;
    return last;
  }
  // Looked up on each call, because Load may have replaced the scene and a kept reference would
  // point at the old farm.
  FarmManagerScript& farm() { return *engine->world().FindRoot("Farm")->Get<FarmManagerScript>(); }
  CurrencyFunctionsScript& currencies() {
    return *engine->world().FindRoot("Currency")->Get<CurrencyFunctionsScript>();
  }
  AudioCommonSoundEffectsScript& sounds() {
    return *engine->world().FindRoot("Sounds")->Get<AudioCommonSoundEffectsScript>();
  }
  // Needs an existing record, since the lookup is dereferenced unchecked. It refers to the saved
  // record itself, so an assignment through it changes what the farm works with.
  Record& RecordOf(int kind, int slot = 0) { return *data().saved_user_buildings_info->FindBuilding(kind, slot); }
  // All text under the canvas in one string, so a test can search for a dialog by a piece of its
  // wording.
  std::string Dialogs() { return testing_support::TextsUnder(engine->world().FindRoot("Canvas")); }
  std::string Cash() { return currencies().GetCurrencyAmount("cash").ToString(); }

  // The scripted answers carry 8, one more than this, which is also what a single local purchase
  // makes of it.
  static constexpr int kCounter = 7;
};

// Each level is the current one, and the expected values are for the step to the next. In the
// first range time is 60 + 10 per level: 70 for level 1, 100 for level 4. In the second it is 600
// + 100 per level above 5: going from 6 to 7 takes 600 + 2 * 100 = 800, from 9 to 10 takes 1100.
// The first step into that range, from 5 to 6, takes the base 600 alone.
TEST_F(BuildingUpgradesTest, TheNextLevelIsPricedAndTimedFromTheRangeThatHoldsIt) {
  Load({});
  struct Case {
    int level;
    bool can;
    double seconds;
    std::vector<std::pair<std::string, double>> price;
    int range, minHouse;
  } cases[] = {
      {0, true, 70, {{"cash", 120}, {"wooden_plank", 1}}, 0, 0},   // base + one increment, increment price once
      {3, true, 100, {{"cash", 120}, {"wooden_plank", 1}}, 0, 0},  // four time increments, the price still once
      {4, true, 110, {{"cash", 300}, {"wooden_plank", 5}}, 0, 0},  // the range's last level
      {5, true, 600, {{"cash", 1000}}, 0, 3},                      // the next range's base alone
      {6, true, 800, {{"cash", 1200}}, 1, 3},                      // base + two increments
      {9, true, 1100, {{"cash", 5000}}, 1, 3},
      {10, false, 0, {}, 1, 0},  // the top
      {11, false, 0, {}, 0, 0},  // past the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const FarmManagerScript::BuildingUpgradeInfo info = farm().GetBuildingUpgradeInfo(building_kind::FarmHouse, c.level);
    EXPECT_EQ(info.can_upgrade, c.can);
    EXPECT_EQ(info.seconds, c.seconds);
    // The index belongs to the range holding the current level, not the next: level 5 still
    // reports 0 though its price comes from the second range. Past the table it falls back to 0.
    EXPECT_EQ(info.range_index, c.range);
    EXPECT_EQ(info.min_farm_house_level, c.minHouse);
    ASSERT_EQ(info.price.size(), c.price.size());
    // Compared by position, so the order of the price entries matters as well.
    for (size_t i = 0; i < c.price.size(); ++i) {
      EXPECT_EQ(info.price[i].name, c.price[i].first);
      EXPECT_EQ(info.price[i].count, c.price[i].second);
    }
  }
  EXPECT_FALSE(farm().GetBuildingUpgradeInfo(building_kind::FarmObject, 0).can_upgrade);
  EXPECT_FALSE(farm().GetBuildingUpgradeInfo(building_kind::Hotel, 0).can_upgrade) << "a kind with an empty table";
  // The price is a copy: changing it leaves the table alone.
  farm().GetBuildingUpgradeInfo(building_kind::FarmHouse, 0).price[0].count = 1;
  EXPECT_EQ(farm().GetBuildingUpgradeInfo(building_kind::FarmHouse, 0).price[0].count, 120);

  // The limits belong to the cheaper side: 900 seconds cost 3 gems and 901 cost 4, 1320 cost 4 and
  // 1321 cost 5. Time that has already run out still costs the minimum of 3. Longer waits grow
  // more slowly: from 10800 to 12600 one gem is added for 1800 seconds, from 46800 to 50400 one
  // for 3600.
  struct Cost {
    double seconds, gems;
  } costs[] = {{-1, 3}, {900, 3}, {901, 4}, {1320, 4}, {1321, 5}, {1800, 5}, {2700, 6},
               {10800, 15}, {12600, 16}, {46800, 35}, {50400, 36}};
  for (const Cost& c : costs) EXPECT_EQ(FarmManagerScript::GetFinishUpgradeGemCost(c.seconds), c.gems) << c.seconds;
}

// The call does its local part before it first waits, so the checks up to the sound run without a
// frame in between: money taken, construction started, counter raised. Only then does the engine
// run and bring the answer.
TEST_F(BuildingUpgradesTest, APurchaseIsPaidAndStartedBeforeItIsSentAndTakesTheServersCounter) {
  Load({Building(building_kind::GemMine, 0)});
  Answer(wire::kBuyUpgradeBuildingPath, 200,
         R"({"buildings_state_save_counter":8,"updated_currency_info":[{"name":"cash","count":"4880","change":"-120"}]})");
  // Taken right before the call; as no frame runs until the comparison, the end time must be
  // exactly 70 seconds later.
  const eng::DateTime now = hub().GetServerCorrectedNow();
  const uint64_t plays = sounds().playCount();
  eng::RoutineHandle call = farm().BuyUpgradeBuildingCall(building_kind::FarmHouse, 0);
  ASSERT_TRUE(call.Running());
  EXPECT_EQ(Cash(), "4880");
  EXPECT_EQ(currencies().GetCurrencyAmount("wooden_plank").ToString(), "9");
  EXPECT_TRUE(RecordOf(building_kind::FarmHouse).in_construction);
  EXPECT_EQ(RecordOf(building_kind::FarmHouse).level, 0) << "the level rises at the end";
  EXPECT_EQ(ParseServerDateTime(RecordOf(building_kind::FarmHouse).construction_end_time), now.AddSeconds(70));
  // The local counter is raised ahead of the answer, which then brings the same number 8 for the
  // app user.
  EXPECT_EQ(data().buildings_state_save_counter, kCounter + 1);
  EXPECT_EQ(sounds().playCount(), plays + 1);
  EXPECT_TRUE(engine->RunUntil([&] { return !call.Running(); }, 5));

  const auto sent = LastSent(wire::kBuyUpgradeBuildingPath);
  ASSERT_TRUE(sent);
  EXPECT_EQ(testing_support::FieldOf(sent->form, farm_wire::kFieldBuildingType), "1");
  EXPECT_EQ(testing_support::FieldOf(sent->form, farm_wire::kFieldBuildingSlotIndex), "0");
  // FieldOf gives "<absent>" for a field the form lacks, so this checks that a request id was sent
  // at all.
  EXPECT_NE(testing_support::FieldOf(sent->form, protocol::kFieldRequestId), "<absent>");
  EXPECT_EQ(data().appUser->pellowvarne_user.buildings_state_save_counter, kCounter + 1);
  // A second of running gives a refetch the time to show up if the counters did differ.
  engine->RunFor(1);
  EXPECT_EQ(Sent(farm_wire::kUserBuildingsInfoPath), 0) << "the counters agree: nothing to fetch";
  EXPECT_EQ(Sent(protocol::application::kFirstCallPath), 0);

  // The first purchase of a revenue building starts its revenue clock.
  ASSERT_TRUE(data().appUser->pellowvarne_user.last_time_gem_mine_collected.empty());
  eng::RoutineHandle mine = farm().BuyUpgradeBuildingCall(building_kind::GemMine, 0);
  EXPECT_TRUE(engine->RunUntil([&] { return !mine.Running(); }, 5));
  EXPECT_FALSE(data().appUser->pellowvarne_user.last_time_gem_mine_collected.empty());
}

// The farm house opens extra places by its stat; one opened since the last
// fetch has no record here yet, and its first purchase builds it from level 0
// as the server's record of it stands. A place not opened buys nothing.
TEST_F(BuildingUpgradesTest, AnExtraPlaceTheFarmHouseOpenedIsBoughtFromLevelZero) {
  Load({});
  auto& table = data().general_building_level_info->building_level_info;
  table.extra_building = testing_support::TwoRangeTable();
  // The stat grants 2 places for house levels up to 10, so slots 0 and 1 are open and slot 2 is
  // not.
  table.farm_house.building_stats.emplace_back().to_level = 10;
  table.farm_house.building_stats.back().base_stats = {{farm_wire::kStatExtraBuildingSlots, 2}};
  Answer(wire::kBuyUpgradeBuildingPath, 200, R"({"buildings_state_save_counter":8})");

  // The handle tests false when no call was started. The refused slot must not leave a record
  // behind either.
  EXPECT_FALSE(farm().BuyUpgradeBuildingCall(building_kind::ExtraBuilding, 2)) << "a third place is not open";
  EXPECT_EQ(data().saved_user_buildings_info->FindBuilding(building_kind::ExtraBuilding, 2), nullptr);
  eng::RoutineHandle call = farm().BuyUpgradeBuildingCall(building_kind::ExtraBuilding, 1);
  ASSERT_TRUE(call.Running());
  const Record& place = RecordOf(building_kind::ExtraBuilding, 1);
  EXPECT_EQ(place.level, 0);
  EXPECT_TRUE(place.in_construction);
  EXPECT_EQ(place.building_skin_id, wire::kDefaultBuildingSkinId);
  EXPECT_TRUE(engine->RunUntil([&] { return !call.Running(); }, 5));
  // Exactly one request: the refused slot 2 sent nothing, and the one that went out names slot 1.
  ASSERT_EQ(Sent(wire::kBuyUpgradeBuildingPath), 1);
  EXPECT_EQ(testing_support::FieldOf(LastSent(wire::kBuyUpgradeBuildingPath)->form, farm_wire::kFieldBuildingSlotIndex),
            "1");
}

// Each row fails one check with the others satisfied. The third has a barn at level 5, whose next
// level needs house level 3, while the house is at 2; the fourth has 50 cash against a price of
// 120.
TEST_F(BuildingUpgradesTest, ChecksBeforeThePurchaseStopItBeforeAnythingChanges) {
  struct Case {
    const char* name;
    Record barn;
    int houseLevel;
    std::string cash;
    const char* shown;
  } cases[] = {
      {"under construction", [] { Record r = Building(2, 1); r.in_construction = true; return r; }(), 0, "5000",
       "already under construction"},
      {"top level", Building(2, 10), 0, "5000", "reached its top level"},
      {"farm house too low", Building(2, 5), 2, "5000", "farm house to level 3 first"},
      {"short of cash", Building(2, 0), 0, "50", "Not enough currencies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load({c.barn}, c.houseLevel);
    // Adds the difference to the wanted amount, which sets the balance exactly: 50 - 5000 = -4950
    // for the last row and 0 for the others.
    currencies().AddCurrencyAmount("cash", eng::Decimal(c.cash) - currencies().GetCurrencyAmount("cash"), false);
    const std::string before = Record(RecordOf(building_kind::Barn)).construction_end_time;
    EXPECT_FALSE(farm().BuyUpgradeBuildingCall(building_kind::Barn, 0));
    // Gives the dialog time to appear and a wrongly sent request time to go out before both are
    // counted.
    engine->RunFor(0.5);
    EXPECT_EQ(Count(Dialogs(), c.shown), 1);
    EXPECT_EQ(Cash(), c.cash);
    EXPECT_EQ(RecordOf(building_kind::Barn).construction_end_time, before);
    EXPECT_EQ(data().buildings_state_save_counter, kCounter);
    EXPECT_EQ(Sent(wire::kBuyUpgradeBuildingPath), 0);
  }
}

// A refusal shows its dialog and fetches the buildings and the balances
// again; a lost answer leaves the outcome unknown, so both come again too.
TEST_F(BuildingUpgradesTest, RefusalsAndLostAnswersRefetchTheBuildingsAndTheBalances) {
  struct Case {
    const char* name;
    long status;  // 0: no answer at all
    const char* code;
    const char* shown;
    bool refetched;
  } cases[] = {
      {"already building", 409, wire::kCodeAlreadyUnderConstruction, "already under construction", true},
      {"farm house", 409, wire::kCodeFarmHouseLevelTooLow, "farm house to level", true},
      {"top level", 409, wire::kCodeAlreadyTopLevel, "reached its top level", true},
      {"short", 402, protocol::kCodeNotEnoughCurrency, "Not enough currencies", true},
      {"connection failure", 0, "", nullptr, true},
      {"another code", 400, "some_other_code", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new transport for each row, since the answers and the sent list of the row before would
    // otherwise carry over. It is installed before Load, so the scene's requests go to it too.
    net = std::make_shared<eng::ScriptedTransport>([this] { return clock->RealNow(); });
    engine->SetTransport(net);
    if (c.status) {
      Answer(wire::kBuyUpgradeBuildingPath, c.status, std::string(R"({"errors":{"code":")") + c.code + "\"}}");
    } else {
      net->On("POST", std::string("*") + wire::kBuyUpgradeBuildingPath).Fail("connection refused");
    }
    Load({Building(2, 0)});
    // Baselines taken after Load, because loading may send the same requests; only what comes on
    // top counts as a refetch.
    const int firstCalls = Sent(protocol::application::kFirstCallPath);
    const int fetches = Sent(farm_wire::kUserBuildingsInfoPath);
    eng::RoutineHandle call = farm().BuyUpgradeBuildingCall(building_kind::Barn, 0);
    // A longer limit than in the other tests, since a failed connection can be tried again before
    // the call gives up.
    ASSERT_TRUE(engine->RunUntil([&] { return !call.Running(); }, 120));
    engine->RunFor(0.5);
    if (c.shown) {
      EXPECT_EQ(Count(Dialogs(), c.shown), 1);
    }
    const int balanceFetches = Sent(protocol::application::kFirstCallPath) - firstCalls;
    if (c.refetched) {
      // At least one rather than exactly one, because more than one part of the farm may ask for
      // the same data.
      EXPECT_GE(balanceFetches, 1) << "the balances";
    } else {
      EXPECT_EQ(balanceFetches, 0) << "another code only settles the local copy";
    }
    // Only the balances are checked for the other code; whether the buildings are fetched then is
    // left open.
    if (c.refetched) {
      EXPECT_GE(Sent(farm_wire::kUserBuildingsInfoPath) - fetches, 1) << "the buildings";
    }
  }
}

// The last argument is the gem price the player was shown. With 10 gems, 11 is refused without any
// change, and 8 leaves 2 while the level goes from 1 to 2 before any frame has run.
TEST_F(BuildingUpgradesTest, FinishingForGemsRaisesTheLevelAtOnceOrAsksForTheMissingGems) {
  Record building = Building(2, 1);
  building.in_construction = true;
  // An hour ahead, so the construction cannot end by itself during the test and the new level must
  // come from the gems.
  building.construction_end_time = FarmDateTimeText(eng::Time::DeviceUtcNow().AddSeconds(3600));
  Load({building});
  Answer(wire::kFinishUpgradeWithGemPath, 200,
         R"({"buildings_state_save_counter":8,"updated_currency_info":[{"name":"gem","count":"2","change":"-8"}]})");
  EXPECT_FALSE(farm().FinishUpgradeBuildingWithGemCall(building_kind::Barn, 0, 11)) << "10 gems are too few";
  EXPECT_EQ(Count(Dialogs(), "Not enough currencies"), 1);
  EXPECT_TRUE(RecordOf(building_kind::Barn).in_construction);

  eng::RoutineHandle call = farm().FinishUpgradeBuildingWithGemCall(building_kind::Barn, 0, 8);
  EXPECT_EQ(RecordOf(building_kind::Barn).level, 2);
  EXPECT_FALSE(RecordOf(building_kind::Barn).in_construction);
  EXPECT_EQ(currencies().GetCurrencyAmount("gem").ToString(), "2");
  ASSERT_TRUE(engine->RunUntil([&] { return !call.Running(); }, 5));
  const auto sent = LastSent(wire::kFinishUpgradeWithGemPath);
  ASSERT_TRUE(sent);
  EXPECT_EQ(testing_support::FieldOf(sent->form, farm_wire::kFieldBuildingType), "2");
  EXPECT_NE(testing_support::FieldOf(sent->form, protocol::kFieldRequestId), "<absent>");
  // The price is deliberately not sent, so the server does not depend on the number the client
  // worked out.
  EXPECT_EQ(testing_support::FieldOf(sent->form, "needed_gems_to_finish"), "<absent>") << "the server prices the time";
  EXPECT_EQ(data().appUser->pellowvarne_user.buildings_state_save_counter, kCounter + 1);
}

// Two constructions end after 30 seconds and the house after 90. One check runs at about 1 second
// with all of them still going, the next at about 41, when only the house is left.
TEST_F(BuildingUpgradesTest, EndedConstructionsTakeTheirLevelWithOneSoundAndRunningOnesCountDown) {
  auto building = [](int kind, int level, double endInSeconds) {
    Record r = Building(kind, level);
    r.in_construction = true;
    r.construction_end_time = FarmDateTimeText(eng::Time::DeviceUtcNow().AddSeconds(endInSeconds));
    return r;
  };
  Load({building(building_kind::Barn, 1, 30), building(building_kind::GemMine, 0, 30)}, 1);
  // Load put in an idle farm house at level 1; this replaces it with one that is building.
  RecordOf(building_kind::FarmHouse) = building(building_kind::FarmHouse, 1, 90);
  engine->RunFor(1);
  farm().CheckIfBuildingUpgradesHasFinished();
  // The countdown must aim at the end time stored in the record, not at a time of its own.
  auto* countdown = farm().barnConstructionCountdownScript.get();
  EXPECT_EQ(countdown->TargetTime(), ParseServerDateTime(RecordOf(building_kind::Barn).construction_end_time));
  EXPECT_TRUE(farm().barnBottomTileScript->constructionTransforms[0]->activeSelf());

  engine->RunFor(40);
  // Read after the wait, so only sounds from the following check are counted.
  const uint64_t plays = sounds().playCount();
  farm().CheckIfBuildingUpgradesHasFinished();
  EXPECT_EQ(RecordOf(building_kind::Barn).level, 2);
  EXPECT_EQ(RecordOf(building_kind::GemMine).level, 1);
  EXPECT_FALSE(RecordOf(building_kind::Barn).in_construction);
  EXPECT_TRUE(RecordOf(building_kind::FarmHouse).in_construction);
  EXPECT_EQ(sounds().playCount(), plays + 1) << "two ends in one pass sound once";
  EXPECT_FALSE(farm().barnBottomTileScript->constructionTransforms[0]->activeSelf());
  EXPECT_TRUE(farm().farmHouseBottomTileScript->constructionTransforms[0]->activeSelf());

  // The barn may grow again; the farm house is busy; the gem mine has no award to allow a level.
  auto shown = [&](int kind) {
    for (const auto& icon : farm().shownTopIconButtons)
      if (icon.buildingType == kind && icon.iconKind == FarmManagerScript::kConstructionIcon && icon.iconTransform)
        return true;
    return false;
  };
  EXPECT_TRUE(shown(building_kind::Barn));
  EXPECT_FALSE(shown(building_kind::FarmHouse));
  EXPECT_FALSE(shown(building_kind::GemMine));
}

}  // namespace

namespace {

// The purchase against the local server: the first answer is lost after the
// server applied it, the road retries on the other server with the same
// request id, and the player pays once.
class BuildingUpgradesLoopbackTest : public testing_support::EngineTest {
 protected:
  // The order matters. The routes and the guest exist before the client starts, the engine is
  // restarted on the system clock because real sockets need real time, and the transport is set on
  // that restarted engine. The account record is keyed by the hub's app id, so it can only be
  // written after the scene has loaded.
  void SetUp() override {
    gate = sheep::server::RegisterAllRoutes(server.server(), {.control = true});
    sheep::server::AddGuest(server->state(), "refresh-secret-8", "u8");
    Restart(eng::EngineConfig{.clock = std::make_shared<eng::SystemClock>()});
    engine->SetTransport(std::make_shared<eng::CurlTransport>());
    eng::World::RegisterScene("UpgradeLoopback", [this](eng::SceneBuilder& b) {
      // Two app addresses give the retry another server to go to; both work on the same state.
      testing_support::BuildBuildingEconomyScene(b, {server->AppBase(0), server->AppBase(1)},
                                                 {server->WebsiteBase(0)});
    });
    engine->world().LoadSceneNow("UpgradeLoopback");
    // The refresh secret and the user id must match the guest added above, or the server would not
    // know this player.
    testing_support::RestoreSignedInGuest(data(), "refresh-secret-8", "w-u8", "u8");
    // Gives the player a farm house at level 0 in slot 0 and 1000 cash, the starting point for the
    // expected balance.
    server->state().Update([&](sheep::server::Records& doc) {
      sheep::server::FarmUserRecordIn(doc, "u8")[sheep::server::kFarmBuildingsKey].push_back(
          {{"building_type", 1}, {"building_slot_index", 0}, {"building_skin_id", 1}, {"level", 0},
           {"construction_start_time", ""}, {"construction_end_time", ""}, {"in_construction", false}});
      sheep::server::AppAccountRecordIn(doc, "u8", hub().appid) = {{"currencies", {{"cash", "1000"}, {"gem", "5"}}}};
    });
    engine->Frame();
  }
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  FarmManagerScript& farm() { return *engine->world().FindRoot("Farm")->Get<FarmManagerScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }
  // Reads the balance from the server's own record, so a double charge shows even if the client's
  // copy looks right.
  std::string ServerCash() {
    std::string cash;
    server->state().Update([&](sheep::server::Records& doc) {
      cash = sheep::server::CurrencyBalance(sheep::server::AppAccountRecordIn(doc, "u8", hub().appid), "cash")
                 .ToString();
    });
    return cash;
  }

  LocalServerFixture server;
  std::shared_ptr<sheep::server::RoadGate> gate;
};

// The drop happens after the server has applied the purchase, the case in which a plain retry
// would charge again. The request id lets the second attempt receive the stored answer.
TEST_F(BuildingUpgradesLoopbackTest, ALostAnswerIsRetriedWithTheSameRequestIdAndChargesOnce) {
  // Keeps the log, so a wait that runs out can print what happened.
  eng::LogCapture log;
  // The farm's start fetches the buildings and the tables; the first call brings the balances.
  auto* account = engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>();
  account->FirstCallToAppServers(false);
  // The tests for presence come before the uses: the building lookup is reached only once the
  // saved buildings are there.
  ASSERT_TRUE(engine->RunUntil(
      [&] {
        return data().saved_user_buildings_info && data().general_building_level_info &&
               !data().appUser->user_currency_info.cash.empty() &&
               data().saved_user_buildings_info->FindBuilding(1, 0);
      },
      30))
      << log.All();
  const FarmManagerScript::BuildingUpgradeInfo info = farm().GetBuildingUpgradeInfo(building_kind::FarmHouse, 0);
  ASSERT_TRUE(info.can_upgrade);
  // Worked out from the price the server's table gave, with cash as its first entry, so the test
  // needs no fixed number.
  const std::string expected = (eng::Decimal(1000) - eng::Decimal::FromDouble(info.price[0].count)).ToString();

  // Applies to one request only; the retry gets through.
  gate->SetScript(sheep::server::LocalServer::Kind::App, wire::kBuyUpgradeBuildingPath,
                  {.drop = true, .dropAfterApply = true, .times = 1});
  eng::RoutineHandle call = farm().BuyUpgradeBuildingCall(building_kind::FarmHouse, 0);
  ASSERT_TRUE(engine->RunUntil([&] { return !call.Running(); }, 60)) << log.All();
  EXPECT_EQ(ServerCash(), expected) << "applied once, not twice";
  // The retry got the kept answer, not a refusal of a second start.
  EXPECT_EQ(testing_support::TextsUnder(engine->world().FindRoot("Canvas")).find("already under construction"),
            std::string::npos);
  // The client must end with the same cash as the server, so its early deduction was neither lost
  // nor doubled by the retry.
  EXPECT_EQ(data().appUser->user_currency_info.cash, expected);
  // Equal counters show that the repeated request counted as one change to the buildings.
  EXPECT_EQ(data().appUser->pellowvarne_user.buildings_state_save_counter, data().buildings_state_save_counter);
  EXPECT_TRUE(data().saved_user_buildings_info->FindBuilding(1, 0)->in_construction);
}

}  // namespace

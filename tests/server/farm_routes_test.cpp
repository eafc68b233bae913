// The farm's fetches: who may call them, what a new farm holds, and the
// general tables the app-user record names the versions of.
#include "server/farm_routes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/farm.h"
#include "server/all_routes.h"
#include "server/farm_state.h"
#include "server/farm_tables.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace farm = protocol::farm;

// Runs the complete set of routes with two signed-in users, so that each test can tell a caller's
// own farm from somebody else's.
class FarmRoutesTest : public ::testing::Test {
 protected:
  FarmRoutesTest() {
    RegisterAllRoutes(fixture_.server());
    for (const char* user : {"u1", "u2"}) {
      // Each user gets a refresh value and a token of their own; Post later picks the token by
      // user name.
      tokens_[user] = fixture_.AddSignedInGuest(std::string("refresh-") + user, user);
      EXPECT_FALSE(tokens_[user].empty());
    }
  }
  State& state() { return fixture_->state(); }
  using Answer = RouteAnswer;
  // Signed in as `user` unless it is empty.
  Answer Post(const char* path, const std::string& user, httplib::Params form = {}) {
    // The user must be one the constructor signed in: for another name the map's operator[] would
    // add an empty token and send that.
    if (!user.empty()) form.emplace(protocol::kFieldGuestToken, tokens_[user]);
    return fixture_.PostForm(std::string("/app1") + path, form);
  }

  LocalServerFixture fixture_;
  std::map<std::string, std::string> tokens_;
};

TEST_F(FarmRoutesTest, EveryFetchNeedsItsOwnCallerAndTakesNothingFromTheForm) {
  for (const char* path :
       {farm::kUserBuildingsInfoPath, farm::kGeneralBuildingLevelInfoPath, farm::kUserBuildingSkinsInventoryPath}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Post(path, "").status, 401);
    // The token belongs to u1 while the form names u2. The mismatch is refused with 403 rather
    // than answered for either user.
    EXPECT_EQ(Post(path, "u1", {{protocol::kFieldUserId, "u2"}}).status, 403);
    // This answer is the baseline for the claimed one below. Nothing changes the farm between the
    // two calls, so the bodies must be equal.
    Answer plain = Post(path, "u1");
    EXPECT_EQ(plain.status, 200);
    // Fields that name the answer's own records change nothing.
    Answer claimed = Post(path, "u1",
                          {{"buildings_state_save_counter", "99"},
                           {"level", "20"},
                           {"building_skin_id", "9"},
                           {"user_buildings_info", R"([{"building_type":1,"level":20}])"}});
    EXPECT_EQ(claimed.status, 200);
    EXPECT_EQ(claimed.body, plain.body);
  }
}

TEST_F(FarmRoutesTest, ANewFarmHoldsTheJumpingAreaItsDefaultFenceAndItsPlacesAndFarmsAreKeptPerUser) {
  Answer first = Post(farm::kUserBuildingsInfoPath, "u1");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body["buildings_state_save_counter"], 0);
  EXPECT_EQ(first.body["general_building_level_info_version_counter"], kBuildingLevelInfoVersion);
  // A reference into first.body, so first has to stay alive and unchanged while buildings is in
  // use.
  const json& buildings = first.body["user_buildings_info"];
  // The jumping area first, then a level-0 place for each building (their purchases are tested with them).
  ASSERT_GT(buildings.size(), 2u);
  for (size_t i = 0; i < buildings.size(); ++i) {
    // The jumping area fills the first two entries, with slot indexes 0 and 1. Slot 1 is the one
    // that carries the fence skin.
    if (i < 2) {
      EXPECT_EQ(buildings[i]["building_type"], kJumpingAreaBuildingType);
      EXPECT_EQ(buildings[i]["building_slot_index"], i);
    } else {
      EXPECT_NE(buildings[i]["building_type"], kJumpingAreaBuildingType);
    }
    EXPECT_EQ(buildings[i]["level"], 0);
    EXPECT_EQ(buildings[i]["in_construction"], false);
  }
  EXPECT_EQ(buildings[1]["building_skin_id"], farm::kDefaultFenceSkinId);

  // A change to u1's farm is u1's alone, and the app-user record follows it.
  ASSERT_TRUE(state().Update([](Records& doc) {
    json& farm1 = FarmUserRecordIn(doc, "u1");
    (*FindFarmBuilding(farm1, kJumpingAreaBuildingType, 1))["building_skin_id"] = 5;
    // Setting the counter to 0 first fixes its starting point, so one raise gives the 1 expected
    // for u1 below, whatever the new record held.
    farm1[kBuildingsStateSaveCounterKey] = 0;
    RaiseFarmCounter(farm1, kBuildingsStateSaveCounterKey);
    // One added skin makes the inventory size 1 for u1, while u2 keeps an empty list.
    farm1[kFarmBuildingSkinsKey].push_back({{"building_type", 1}, {"building_skin_id", 3}});
    farm1[kBuildingsInventorySaveCounterKey] = 0;
    RaiseFarmCounter(farm1, kBuildingsInventorySaveCounterKey);
  }));
  // u1 shows the changed fence 5, both counters at 1 and one skin. u2 was not touched and must
  // still show the values of a new farm.
  struct Case {
    const char* user;
    int fence, counter;
    size_t skins;
  } cases[] = {{"u1", 5, 1, 1}, {"u2", farm::kDefaultFenceSkinId, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    Answer b = Post(farm::kUserBuildingsInfoPath, c.user);
    // Entry 1 is again the jumping area's slot 1, the building whose skin was changed above.
    EXPECT_EQ(b.body["user_buildings_info"][1]["building_skin_id"], c.fence);
    EXPECT_EQ(b.body["buildings_state_save_counter"], c.counter);
    Answer s = Post(farm::kUserBuildingSkinsInventoryPath, c.user);
    EXPECT_EQ(s.body["user_building_skins_inventory_info"].size(), c.skins);
    EXPECT_EQ(s.body["buildings_inventory_save_counter"], c.counter);
    Answer app = Post(protocol::application::kFirstCallPath, c.user, {{protocol::kFieldAppId, "app"}});
    ASSERT_EQ(app.status, 200);
    // A client can compare these counters with its own to see whether its farm data is stale, so
    // they have to equal those of the two fetches.
    EXPECT_EQ(app.body["pellowvarne_user"]["buildings_state_save_counter"], c.counter);
    EXPECT_EQ(app.body["pellowvarne_user"]["buildings_inventory_save_counter"], c.counter);
    EXPECT_EQ(app.body["pellowvarne_user"]["user_id"], c.user) << "the first call's own fields stay";
  }
}

// The answer carries the three tables at the versions the app-user record
// names, so a client that holds them fetches no more.
TEST_F(FarmRoutesTest, TheGeneralTablesMatchTheVersionsOfTheAppUserRecord) {
  Answer tables = Post(farm::kGeneralBuildingLevelInfoPath, "u1");
  Answer app = Post(protocol::application::kFirstCallPath, "u1", {{protocol::kFieldAppId, "app"}});
  ASSERT_EQ(tables.status, 200);
  ASSERT_EQ(app.status, 200);
  // The table is dumped and parsed again so that both sides are nlohmann values and can be
  // compared by content, not by text.
  EXPECT_EQ(tables.body["farm_cert_stars_info"], json::parse(FarmCertStarsTable().dump()));
  EXPECT_EQ(tables.body["game_type_leagues_info"], json::parse(GameTypeLeaguesTable().dump()));
  struct Version {
    const char* table;
    const char* key;
  } versions[] = {{"building_level_info", "building_level_info_version_counter"},
                  {"farm_cert_stars_info", "farm_cert_stars_info_version_counter"},
                  {"game_type_leagues_info", "game_type_leagues_info_version_counter"}};
  // Paired with versions by position, so both arrays must keep the same order. The names cannot be
  // shared: the level table's own key lacks the "general_" prefix that the app-user record uses.
  const std::string appKeys[] = {"general_building_level_info_version_counter", "farm_cert_stars_info_version_counter",
                                 "game_type_leagues_info_version_counter"};
  for (size_t i = 0; i < std::size(versions); ++i) {
    SCOPED_TRACE(versions[i].table);
    EXPECT_EQ(tables.body[versions[i].table][versions[i].key], app.body[appKeys[i]]);
  }
}

// Every upgradable kind has ranges of rising to_level, each with prices in
// currency keys and stats by name; the farm house opens extra building slots.
TEST_F(FarmRoutesTest, TheLevelTableCoversTheNineKindsWithRisingRanges) {
  const json table = BuildingLevelTable();
  const std::set<std::string> currencies = {"cash", "gem", "simple_screw", "light_bulb", "wooden_plank"};
  for (const char* kind : {"farm_house", "barn", "veterinary", "worker_housing", "food_production", "extra_building",
                           "gem_mine", "toll_booth", "hotel"}) {
    SCOPED_TRACE(kind);
    // ASSERT is needed because table is const, and operator[] on a const nlohmann object must not
    // be given a missing key.
    ASSERT_TRUE(table.contains(kind));
    for (const char* list : {"construction_levels_info", "building_stats"}) {
      const json& ranges = table[kind][list];
      // An empty list would pass the loop below without one comparison, so it is ruled out first.
      ASSERT_FALSE(ranges.empty());
      // Starts at 1 to compare each range with the one before. The bounds must strictly rise:
      // ranges ending at 5 and 10 pass, 5 and 5 fail.
      for (size_t i = 1; i < ranges.size(); ++i) EXPECT_GT(ranges[i]["to_level"], ranges[i - 1]["to_level"]);
    }
    for (const json& range : table[kind]["construction_levels_info"]) {
      EXPECT_GT(range["base_construction_time_seconds"], 0);
      // Only the names that are present get checked, so a price list may be empty.
      for (const char* price : {"base_upgrade_currency", "increment_upgrade_currency", "last_upgrade_currency"})
        for (const json& entry : range[price]) EXPECT_TRUE(currencies.count(entry["name"].get<std::string>()));
    }
  }
  // The set drops repeats, so several ranges may give the same number of slots. Together the base
  // stats must give exactly 1, 2 and 3.
  std::set<double> slots;
  for (const json& range : table["farm_house"]["building_stats"])
    for (const json& stat : range["base_stats"])
      if (stat["name"] == farm::kStatExtraBuildingSlots) slots.insert(stat["power"].get<double>());
  EXPECT_EQ(slots, (std::set<double>{1, 2, 3}));
}

}  // namespace
}  // namespace sheep::server

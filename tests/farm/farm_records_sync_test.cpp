/*
 * Checks that farm records are read leniently and that the farm manager fetches level tables,
 * buildings and skins when its copies are stale and leaves current ones alone. The scripted tests
 * set up answers, then load a scene whose real farm manager starts in the first frame, and judge
 * the outcome from the player data and the number of requests sent per path. Versions in the
 * answers and in the app-user record decide what is current, so the two must change together. A
 * last test runs the same start against a local server.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "core/user_base_functions_script.h"
#include "engine/base/json_fields.h"
#include "engine/core/log.h"
#include "engine/net/curl_transport.h"
#include "engine/runtime/clock.h"
#include "engine/scene/world.h"
#include "farm/farm_manager_script.h"
#include "farm/farm_records.h"
#include "protocol/farm.h"
#include "server/all_routes.h"
#include "server/road_routes.h"
#include "support/account_test_support.h"
#include "support/engine_fixture.h"
#include "support/local_server_fixture.h"
#include "farm/farm_test_parts.h"
#include "support/scripted_transport.h"

using namespace sheep;
namespace farm = protocol::farm;

namespace {

// Used both as the hub's app server and as the account's chosen address. The scripted answers
// match on the end of the URL, so this host does not influence which answer is given.
constexpr const char* App1 = "https://app1.test";

// Versions the scripted answers carry.
constexpr int kLevels = 3, kCerts = 4, kLeagues = 5, kServerCounter = 7;

// The counters 7 and 3 must stay equal to kServerCounter and kLevels, or the copy made from this
// answer would look stale at once. The first building leaves out its skin so that a test can see
// the default 0 beside the 2 of the second.
std::string BuildingsAnswer() {
  return R"({"user_buildings_info":[{"building_type":5,"building_slot_index":0,"level":0},
             {"building_type":11,"building_slot_index":1,"building_skin_id":2}],
             "buildings_state_save_counter":7,"general_building_level_info_version_counter":3})";
}
// One text carries three tables with the different counters 3, 4 and 5, so a counter stored in the
// wrong table shows up. Food production is the one building given levels; the others must read as
// empty.
std::string TablesAnswer() {
  return R"({"building_level_info":{"building_level_info_version_counter":3,
               "food_production":{"construction_levels_info":[{"to_level":5}]}},
             "farm_cert_stars_info":{"farm_cert_stars_info_version_counter":4},
             "game_type_leagues_info":{"game_type_leagues_info_version_counter":5,
               "all_leagues_info":[{"rank_group":1,"inner_tier":1}]}})";
}
// The counter 8 differs from the 5 and 6 the stale-copy test puts in place, so finding 8
// afterwards proves that the fetched copy arrived.
std::string SkinsAnswer() {
  return R"({"user_building_skins_inventory_info":[{"building_type":1,"building_skin_id":3,"header_text":"Red"}],
             "buildings_inventory_save_counter":8})";
}

// Builds the server's side of the comparison. With the default argument each table version equals
// the one in the scripted answer; with kLevels + 1 the record asks for 4 while the answer keeps
// bringing 3, so the level table stays stale however often it is fetched.
AppUserObject AppUser(int levelsVersion = kLevels) {
  AppUserObject app;
  app.pellowvarne_user.user_id = "u1";
  app.pellowvarne_user.buildings_state_save_counter = kServerCounter;
  app.general_building_level_info_version_counter = levelsVersion;
  app.farm_cert_stars_info_version_counter = kCerts;
  app.game_type_leagues_info_version_counter = kLeagues;
  return app;
}

// Saves and answers read leniently: known members as given, missing or
// mistyped ones as their defaults, unknown ones dropped; a save written again
// reads back the same.
TEST(FarmRecordsTest, RecordsReadLenientlyAndSavesReadBackTheSame) {
  // The first building has an unknown member and no slot, the second a text where its kind should
  // be a number, and the buildings lack the level table's version. Each stands for one way a save
  // can differ from the current record.
  const char* saved = R"({"saved_user_buildings_info":{"user_buildings_info":[
        {"building_type":1,"level":4,"in_construction":true,"construction_end_time":"2026-12-30T10:00:00Z",
         "unknown_member":1},
        {"building_type":"six","building_slot_index":2,"level":1}],
        "buildings_state_save_counter":12},
      "general_building_level_info":{"building_level_info":{"building_level_info_version_counter":2,
        "farm_house":{"construction_levels_info":[{"to_level":5,"base_upgrade_currency":[{"name":"cash","count":200}]}],
                      "building_stats":[{"to_level":5,"base_stats":[{"name":"ExtraBuildingSlots","power":1}]}]}}},
      "user_building_skins_inventory_result":{
        "user_building_skins_inventory_info":[{"building_type":2,"building_skin_id":4}]}})";
  PlayerData data;
  std::vector<std::string> skipped;
  ASSERT_TRUE(
      eng::json::ReadLenient(*eng::json::Parse(saved).doc, data, [&](const std::string& m) { skipped.push_back(m); }));
  ASSERT_TRUE(data.saved_user_buildings_info);
  const UserBuildingsInfoResult& buildings = *data.saved_user_buildings_info;
  ASSERT_EQ(buildings.user_buildings_info.size(), 2u);
  EXPECT_EQ(buildings.FarmHouseLevel(), 4);
  // The save gives no slot for this building, so it is found at slot 0, the default of the missing
  // member.
  EXPECT_TRUE(buildings.FindBuilding(1, 0)->in_construction);
  EXPECT_EQ(buildings.user_buildings_info[1].building_type, 0) << "a mistyped member keeps its default";
  EXPECT_EQ(buildings.user_buildings_info[1].level, 1);
  // The text holds both an unknown member and a mistyped one, yet the whole read reports a single
  // message.
  EXPECT_EQ(skipped.size(), 1u);
  // Stays 0 although the level table in the same save has version 2: reading does not fill one
  // counter from the other.
  EXPECT_EQ(buildings.general_building_level_info_version_counter, 0);
  const auto& table = data.general_building_level_info->building_level_info;
  EXPECT_EQ(table.ForBuildingType(1)->construction_levels_info[0].base_upgrade_currency[0].count, 200);
  EXPECT_EQ(table.ForBuildingType(1)->building_stats[0].base_stats[0].name, "ExtraBuildingSlots");
  // Kind 10 is absent from the text but still has a table, just an empty one. Kinds 7 and 11 have
  // no table at all and give null, so callers must test the pointer before using it.
  EXPECT_TRUE(table.ForBuildingType(10)->construction_levels_info.empty());
  EXPECT_EQ(table.ForBuildingType(7), nullptr);
  EXPECT_EQ(table.ForBuildingType(11), nullptr);
  EXPECT_EQ(data.user_building_skins_inventory_result->user_building_skins_inventory_info[0].building_skin_id, 4);
  EXPECT_EQ(data.user_building_skins_inventory_result->buildings_inventory_save_counter, 0);

  // Comparing the text of a second write covers every written member at once, without naming them
  // one by one.
  const std::string written = eng::json::WriteText(data);
  PlayerData again;
  ASSERT_TRUE(eng::json::ReadLenient(*eng::json::Parse(written).doc, again, [](const std::string&) {}));
  EXPECT_EQ(eng::json::WriteText(again), written);
  EXPECT_EQ(written.find("unknown_member"), std::string::npos);
}

// The result has four entries whatever the length of the input. {1, 2, 4} is one short and gets a
// 3 at the end, a fifth entry is dropped, and values outside 0 to 4 move to the nearer end, so -1
// becomes 0 and both 5 and 9 become 4.
TEST(FarmRecordsTest, PropLevelBlobsCountMissingEntriesAsThreeAndKeepEachInRange) {
  struct Case {
    std::vector<int> blob;
    std::array<int, 4> levels;
  } cases[] = {{{}, {3, 3, 3, 3}},
               {{0}, {0, 3, 3, 3}},
               {{1, 2, 4}, {1, 2, 4, 3}},
               {{4, 0, 1, 2}, {4, 0, 1, 2}},
               {{1, 1, 1, 1, 0}, {1, 1, 1, 1}},
               {{-1, 5, 9, 2}, {0, 4, 4, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blob.size());
    EXPECT_EQ(ReadJumpingAreaAutoPropLevels(c.blob), c.levels);
  }
}

class FarmRecordsSyncTest : public testing_support::ScriptedFarmSceneTest {
 protected:
  // Registers the scene without loading it. The farm fetches in its first frame, so each test must
  // set its answers before calling Load.
  void SetUp() override {
    eng::World::RegisterScene("FarmSyncTest", [](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      AddManager<testing_support::ManualAccount>(b.Object("Account"), hub, &MainScript::userBaseScript);
      auto& farmManager = AddManager(b.Object("Farm"), hub, &MainScript::farmManagerScript);
      // This field and the text below start switched off. A redraw switches them on, which is how
      // the failed-fetch test can tell whether one happened.
      farmManager.wheatFieldTransforms = {&b.Object("WheatField", &farmManager.node(), false)};
      farmManager.mainMenuFarmButton_SeemsFineText = &b.Object("SeemsFine", &farmManager.node(), false);
      farmManager.buildingSkinChooserPanel = &b.Object("SkinChooser", &farmManager.node(), false);
      hub.websiteserverurl_array_predifined_live = {"https://web1.test"};
      hub.appserverurl_array_predifined_live = {App1};
    });
    UseScriptedTransport();
  }

  // The scene up to the farm's start, which runs in the first frame at game time 0.
  void Load(const std::function<void(PlayerData&)>& prepare = {}) {
    // The order matters: the records must be in place before the frame, because the farm's start
    // compares versions in it. The prepare step comes after the defaults so that a test can
    // overwrite them.
    engine->world().LoadSceneNow("FarmSyncTest");
    account().appserverurl = App1;
    testing_support::SignInGuestWithFreshToken(data(), account());
    data().user = testing_support::UserRecord("w-u1", "u1");
    data().appUser = AppUser();
    if (prepare) prepare(data());
    engine->Frame();
  }
  // The leading star accepts any host. Without a limit on its uses the answer serves every later
  // request to the path, which the tests with repeated fetches depend on.
  void Answer(const char* path, long status, std::string body) {
    net->On("POST", std::string("*") + path).Reply(status, std::move(body));
  }
  void AnswerAll() {
    Answer(farm::kUserBuildingsInfoPath, 200, BuildingsAnswer());
    Answer(farm::kGeneralBuildingLevelInfoPath, 200, TablesAnswer());
    Answer(farm::kUserBuildingSkinsInventoryPath, 200, SkinsAnswer());
  }

  FarmManagerScript& farmManager() { return *engine->world().FindRoot("Farm")->Get<FarmManagerScript>(); }
  // Counts from the beginning of the test, the start's own fetches included. A test interested in
  // a single step takes the count before it and subtracts.
  int Sent(const char* path) const {
    int n = 0;
    for (const auto& r : net->sent()) n += r.url.ends_with(path) ? 1 : 0;
    return n;
  }
  // Searches below the farm's node and also finds nodes that are switched off, such as the hidden
  // skin chooser.
  eng::Node* Named(const char* name) { return farmManager().node().Find(name); }

};

// The first check runs at game time 0 and fetches at once; the answer fills
// the level table and, from the same text, the certificate and league tables.
TEST_F(FarmRecordsSyncTest, StartFetchesAllGeneralTablesAtGameTimeZeroAndThenHoldsThemCurrent) {
  AnswerAll();
  Load();
  EXPECT_EQ(eng::Time::time(), 0.0) << "the farm started in a frame at game time 0";
  EXPECT_TRUE(
      engine->RunUntil([&] { return data().general_building_level_info && data().saved_user_buildings_info; }, 5));
  // Gives a surplus second fetch time to go out; without the wait the counts of one below could
  // pass too early.
  engine->RunFor(0.5);
  EXPECT_EQ(Sent(farm::kGeneralBuildingLevelInfoPath), 1);
  EXPECT_EQ(Sent(farm::kUserBuildingsInfoPath), 1);

  const PlayerData& d = data();
  EXPECT_EQ(d.general_building_level_info->building_level_info.building_level_info_version_counter, kLevels);
  ASSERT_EQ(d.general_building_level_info->building_level_info.food_production.construction_levels_info.size(), 1u);
  EXPECT_TRUE(d.general_building_level_info->building_level_info.hotel.construction_levels_info.empty());
  ASSERT_TRUE(d.farm_cert_stars_info && d.game_type_leagues_info);
  EXPECT_EQ(d.farm_cert_stars_info->farm_cert_stars_info_version_counter, kCerts);
  EXPECT_EQ(d.game_type_leagues_info->game_type_leagues_info_version_counter, kLeagues);
  // The copy is matched with the table it was fetched with, whichever answer came first.
  EXPECT_EQ(d.saved_user_buildings_info->general_building_level_info_version_counter, kLevels);
  // The server's counter lands in two places, the player data and the app-user record. The
  // staleness check compares them, so storing just one would trigger another fetch.
  EXPECT_EQ(d.buildings_state_save_counter, kServerCounter);
  EXPECT_EQ(d.appUser->pellowvarne_user.buildings_state_save_counter, kServerCounter);
  // A missing member reads as its default.
  EXPECT_EQ(d.saved_user_buildings_info->FindBuilding(5, 0)->building_skin_id, 0);
  EXPECT_EQ(d.saved_user_buildings_info->FindBuilding(11, 1)->building_skin_id, 2);

  farmManager().CheckIfNewVersionForGeneralBuildingLevelInfo();
  farmManager().CheckIfSavedBuildingsStateSameAsServer();
  // Twelve seconds carry the clock past the ten-second throttle. The check after it could fetch
  // again, so an unchanged count shows that the matching versions hold it back.
  engine->RunFor(12);
  farmManager().CheckIfNewVersionForGeneralBuildingLevelInfo();
  engine->RunFor(0.5);
  EXPECT_EQ(Sent(farm::kGeneralBuildingLevelInfoPath), 1) << "current tables are not fetched again";
  EXPECT_EQ(Sent(farm::kUserBuildingsInfoPath), 1);
}

// The server serves another version than the answer carries, so the tables
// never become current: only the throttle holds the fetches back.
TEST_F(FarmRecordsSyncTest, VersionChecksFetchOncePerTenSecondsCountingFromTheFetchAtGameTimeZero) {
  AnswerAll();
  Load([](PlayerData& d) { d.appUser = AppUser(kLevels + 1); });
  // The fetch at time 0 blocks the checks at 0.5, 5 and 9.9. The one at 10.2 goes through and
  // starts the ten seconds anew, so 15 is blocked and 20.5, being later than 20.2, sends the third
  // pair.
  struct Step {
    double runTo;  // game time of the check
    int pairs;     // fetch pairs sent after it
  } steps[] = {{0.5, 1}, {5, 1}, {9.9, 1}, {10.2, 2}, {10.4, 2}, {15, 2}, {20.5, 3}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.runTo);
    // Runs up to an absolute game time, so the short waits at the end of each step do not add up
    // and push later checks over the limit.
    engine->RunFor(s.runTo - eng::Time::time());
    // Two checks in the same frame must give one pair: the throttle has to count from the sending,
    // as no answer can have come in between.
    farmManager().CheckIfNewVersionForGeneralBuildingLevelInfo();
    farmManager().CheckIfNewVersionForGeneralBuildingLevelInfo();
    engine->RunFor(0.05);
    EXPECT_EQ(Sent(farm::kGeneralBuildingLevelInfoPath), s.pairs);
    EXPECT_EQ(Sent(farm::kUserBuildingsInfoPath), s.pairs);
  }
}

TEST_F(FarmRecordsSyncTest, StaleCopiesAreFetchedAndCurrentOnesAreNot) {
  AnswerAll();
  Load();
  // Lets the start's own fetches finish, so that they are not counted into the first case.
  ASSERT_TRUE(engine->RunUntil([&] { return data().saved_user_buildings_info.has_value(); }, 5));
  engine->RunFor(0.5);
  struct Case {
    const char* name;
    std::function<void(PlayerData&)> change;
    bool buildingsFetch, skinsFetch;
  } cases[] = {
      {"no app-user record", [](PlayerData& d) { d.appUser.reset(); }, true, true},
      {"no local copies",
       [](PlayerData& d) {
         // Only the copies go; the local buildings counter stays at 7, equal to the server's. A
         // missing copy is reason enough to fetch even when the counters agree.
         d.saved_user_buildings_info.reset();
         d.user_building_skins_inventory_result.reset();
       },
       true, true},
      {"the counters differ",
       [](PlayerData& d) {
         // Any difference counts, not just being behind: the buildings counter is ahead with 8
         // against 7, the skins counter behind with 5 against 6.
         d.buildings_state_save_counter = kServerCounter + 1;
         d.user_building_skins_inventory_result->buildings_inventory_save_counter = 5;
       },
       true, true},
      {"equal counters", [](PlayerData&) {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from copies that match the server, 7 for the buildings and 6 for the
    // skins, and then changes one thing. The fresh records also clear what the fetch of the
    // previous case left behind.
    data().saved_user_buildings_info.emplace().general_building_level_info_version_counter = kLevels;
    data().buildings_state_save_counter = kServerCounter;
    data().user_building_skins_inventory_result.emplace().buildings_inventory_save_counter = 6;
    data().appUser = AppUser();
    data().appUser->pellowvarne_user.buildings_inventory_save_counter = 6;
    c.change(data());
    // Taken before the checks, so the differences below belong to this case alone.
    const int buildings = Sent(farm::kUserBuildingsInfoPath), skins = Sent(farm::kUserBuildingSkinsInventoryPath);
    farmManager().CheckIfSavedBuildingsStateSameAsServer();
    farmManager().CheckIfUserBuildingSkinsInventoryInfoSameAsServer();
    engine->RunFor(0.5);
    // Without an app-user record the fetches wait for it, then go.
    if (!data().appUser) data().appUser = AppUser();
    // The second wait is for the case without an app-user record, whose fetches can go out only
    // now that the record exists.
    engine->RunFor(0.5);
    EXPECT_EQ(Sent(farm::kUserBuildingsInfoPath) - buildings, c.buildingsFetch ? 1 : 0);
    EXPECT_EQ(Sent(farm::kUserBuildingSkinsInventoryPath) - skins, c.skinsFetch ? 1 : 0);
    // Without a fetch the copy is still the empty one made above, so there is no fetched skin to
    // look at.
    if (!c.skinsFetch) continue;
    // The fetched copy replaced the local one; its counter went into the app-user record.
    const auto& inventory = data().user_building_skins_inventory_result->user_building_skins_inventory_info;
    ASSERT_EQ(inventory.size(), 1u);
    EXPECT_EQ(inventory[0].header_text, "Red");
    EXPECT_EQ(data().user_building_skins_inventory_result->buildings_inventory_save_counter, 8);
    EXPECT_EQ(data().appUser->pellowvarne_user.buildings_inventory_save_counter, 8);
  }
}

// A refused or unanswered fetch keeps the copies and still redraws the map,
// refreshes the main menu icons and checks the table versions; an answer that
// is no record ends the fetch there.
TEST_F(FarmRecordsSyncTest, AFailedBuildingsFetchKeepsTheCopyAndStillRedrawsAndChecks) {
  Answer(farm::kGeneralBuildingLevelInfoPath, 200, TablesAnswer());
  // The answers for this path are used up in order: the start gets the good one, the next two
  // fetches an error, and later ones a text that is not JSON.
  net->On("POST", std::string("*") + farm::kUserBuildingsInfoPath).Reply(200, BuildingsAnswer()).Times(1);
  // Two errors are needed for one case. The test's own fetch takes the first; the version check
  // that follows it sends a new pair, whose buildings request takes the second.
  net->On("POST", std::string("*") + farm::kUserBuildingsInfoPath).Reply(400, R"({"errors":{"code":"x"}})").Times(2);
  net->On("POST", std::string("*") + farm::kUserBuildingsInfoPath).Reply(200, "not json");
  Load([](PlayerData& d) { d.appUser = AppUser(kLevels + 1); });  // never current: every check may fetch
  ASSERT_TRUE(engine->RunUntil([&] { return data().saved_user_buildings_info.has_value(); }, 5));
  // Moves past the throttle that began at time 0, so the check after the failed fetch is free to
  // send.
  engine->RunFor(11);
  const std::string before = eng::json::WriteText(*data().saved_user_buildings_info);
  struct Case {
    const char* name;
    bool redrawn;
  } cases[] = {{"server error", true}, {"not a record", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both nodes are switched off by hand, so finding them on again means that the map was redrawn
    // and the menu icons refreshed during this case.
    Named("WheatField")->SetActive(false);
    Named("SeemsFine")->SetActive(false);
    const int pairs = Sent(farm::kGeneralBuildingLevelInfoPath);
    farmManager().FetchUserBuildingsInfoFromServer();
    engine->RunFor(0.5);
    EXPECT_EQ(eng::json::WriteText(*data().saved_user_buildings_info), before);
    EXPECT_EQ(Named("WheatField")->activeSelf(), c.redrawn);
    EXPECT_EQ(Named("SeemsFine")->activeSelf(), c.redrawn);
    // The version check after the failed fetch starts a new pair (its throttle has passed).
    EXPECT_EQ(Sent(farm::kGeneralBuildingLevelInfoPath) - pairs, c.redrawn ? 1 : 0);
    // The first case sent a pair and so started the throttle again. Waiting it out means that the
    // zero expected next comes from the fetch having ended, not from a blocked check.
    engine->RunFor(11);
  }
}

TEST_F(FarmRecordsSyncTest, AFailedTablesFetchKeepsEveryTable) {
  Answer(farm::kUserBuildingsInfoPath, 200, BuildingsAnswer());
  Answer(farm::kGeneralBuildingLevelInfoPath, 400, R"({"errors":{"code":"x"}})");
  // Version 9 occurs in no answer, so finding it after the fetch shows that the old certificate
  // table was left in place. The two other tables are absent from the start and must remain so.
  Load([](PlayerData& d) { d.farm_cert_stars_info.emplace().farm_cert_stars_info_version_counter = 9; });
  engine->RunFor(1);
  EXPECT_EQ(Sent(farm::kGeneralBuildingLevelInfoPath), 1);
  EXPECT_FALSE(data().general_building_level_info);
  EXPECT_EQ(data().farm_cert_stars_info->farm_cert_stars_info_version_counter, 9);
  EXPECT_FALSE(data().game_type_leagues_info);
}

// The chooser is built again for the building it was opened for, only while its panel is shown.
TEST_F(FarmRecordsSyncTest, TheSkinFetchReopensTheChooserOnlyWhileItsPanelIsActive) {
  AnswerAll();
  Load();
  engine->RunFor(1);
  // The chooser needs a grid and an item template, and the scene has neither. Copies of the empty
  // panel node stand in for both, the item placed inside the grid.
  eng::Node* grid = &eng::Instantiate(*Named("SkinChooser"), Named("SkinChooser"));
  eng::Node* item = &eng::Instantiate(*Named("SkinChooser"), grid);
  farmManager().buildingSkinChooserPanelSkinsGrid = grid;
  farmManager().buildingSkinChooserPanelSkinItemPrototype = item;
  // Tells the manager which building the chooser is for, kind 1 in slot 0; the fetches below
  // reopen it without being given a building.
  farmManager().OpenBuildingSkinChooser(1, 0);
  struct Case {
    const char* name;
    int panel;  // 0 none, 1 hidden, 2 shown
    bool reopened;
  } cases[] = {{"no panel", 0, false}, {"hidden panel", 1, false}, {"shown panel", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Node* panel = Named("SkinChooser");
    panel->SetActive(c.panel == 2);
    farmManager().buildingSkinChooserPanel = c.panel == 0 ? nullptr : panel;
    // Emptying the grid and stepping once before the fetch ensures that items counted afterwards
    // come from this case's reopening.
    farmManager().ClearBuildingSkinChooserPanelGrid();
    engine->Step();
    farmManager().FetchUserBuildingSkinsInventoryInfoFromServer();
    engine->RunFor(0.5);
    // The item template is itself a child of the grid, so an empty chooser has a count of one and
    // anything above that is a listed skin.
    EXPECT_EQ(grid->childCount() > 1, c.reopened) << "the farm house's default skin listed again";
    EXPECT_TRUE(data().user_building_skins_inventory_result);
  }
}

}  // namespace

namespace {

// The same fetches against the local server: a new farm arrives with the
// jumping area, the tables with the versions the app-user record names.
class FarmRecordsLoopbackTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    sheep::server::RegisterAllRoutes(server.server());
    // The same token and user id are put into the player data further down; they must match for
    // the server to recognise the guest.
    sheep::server::AddGuest(server->state(), "refresh-secret-7", "u7");
    // Requests travel over real connections here, so the engine runs on the system clock. The
    // restart comes first because the transport and the scene are then given to the new engine.
    Restart(eng::EngineConfig{std::make_shared<eng::SystemClock>()});
    engine->SetTransport(std::make_shared<eng::CurlTransport>());
    eng::World::RegisterScene("FarmLoopback", [this](eng::SceneBuilder& b) {
      auto& hub = b.Add<MainScript>(b.Object("Hub"));
      AddManager<testing_support::ManualAccount>(b.Object("Account"), hub, &MainScript::userBaseScript);
      AddManager(b.Object("Farm"), hub, &MainScript::farmManagerScript);
      hub.websiteserverurl_array_predifined_live = {server->WebsiteBase(0)};
      hub.appserverurl_array_predifined_live = {server->AppBase(0)};
    });
    engine->world().LoadSceneNow("FarmLoopback");
    PlayerData& d = data();
    testing_support::RestoreSignedInGuest(d, "refresh-secret-7", "w-u7", "u7");
    engine->Frame();
  }
  MainScript& hub() { return *engine->world().FindRoot("Hub")->Get<MainScript>(); }
  UserBaseFunctionsScript& account() { return *engine->world().FindRoot("Account")->Get<UserBaseFunctionsScript>(); }
  FarmManagerScript& farmManager() { return *engine->world().FindRoot("Farm")->Get<FarmManagerScript>(); }
  PlayerData& data() { return hub().GetPlayerData(); }

  LocalServerFixture server;
};

TEST_F(FarmRecordsLoopbackTest, TheStartFetchesANewFarmAndTablesThatTheFirstCallCallsCurrent) {
  // Begins before the waiting so that a timeout can print what happened, and is searched at the
  // end to make sure the refresh token was not logged.
  eng::LogCapture log;
  ASSERT_TRUE(engine->RunUntil(
      [&] {
        return data().saved_user_buildings_info && data().general_building_level_info && data().game_type_leagues_info;
      },
      30))
      << log.All();
  const UserBuildingsInfoResult& buildings = *data().saved_user_buildings_info;
  // The jumping area and a place for the first building, not built yet.
  ASSERT_TRUE(buildings.FindBuilding(building_kind::FarmHouse, 0));
  EXPECT_EQ(buildings.FindBuilding(building_kind::FarmHouse, 0)->level, 0);
  ASSERT_TRUE(buildings.FindBuilding(building_kind::JumpingArea, 1));
  EXPECT_EQ(buildings.FindBuilding(building_kind::JumpingArea, 1)->building_skin_id, farm::kDefaultFenceSkinId);
  const auto& table = data().general_building_level_info->building_level_info;
  // Kinds 7 and 11 are left out because they have no level table and would give null.
  for (int kind : {1, 2, 3, 4, 5, 6, 8, 9, 10}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(table.ForBuildingType(kind));
    EXPECT_FALSE(table.ForBuildingType(kind)->construction_levels_info.empty());
  }
  // Not part of the wait above, but it comes in the same answer as the level table and must be
  // there by now.
  ASSERT_TRUE(data().farm_cert_stars_info);
  EXPECT_FALSE(data().farm_cert_stars_info->beautiful_farms_comitee_cert.cert_star_levels.empty());

  // The first call names the versions just fetched and the counters of the farm.
  account().FirstCallToAppServers(false);
  // The user id is checked as well as the record itself, since a record with an empty id does not
  // show that the call was answered.
  ASSERT_TRUE(engine->RunUntil([&] { return data().appUser && !data().appUser->pellowvarne_user.user_id.empty(); }, 30))
      << log.All();
  const AppUserObject& app = *data().appUser;
  EXPECT_EQ(app.general_building_level_info_version_counter, table.building_level_info_version_counter);
  EXPECT_EQ(app.farm_cert_stars_info_version_counter,
            data().farm_cert_stars_info->farm_cert_stars_info_version_counter);
  EXPECT_EQ(app.pellowvarne_user.buildings_state_save_counter, data().buildings_state_save_counter);

  farmManager().CheckIfUserBuildingSkinsInventoryInfoSameAsServer();
  ASSERT_TRUE(engine->RunUntil([&] { return data().user_building_skins_inventory_result.has_value(); }, 30))
      << log.All();
  // A new farm owns no skins. The record is present with an empty list, which is different from
  // having no copy and needing a fetch.
  EXPECT_TRUE(data().user_building_skins_inventory_result->user_building_skins_inventory_info.empty());
  EXPECT_FALSE(log.Contains("refresh-secret-7"));
}

}  // namespace

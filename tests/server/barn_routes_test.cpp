// The sheep barn: the two fetches and the skin change, which takes only an
// owned skin into an open slot, raises the barn's counter once per request
// (also across a restart) and moves the sheep-skin objective.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "protocol/barn.h"
#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/daily_objectives.h"
#include "server/app_routes.h"
#include "server/barn_routes.h"
#include "server/daily_objectives.h"
#include "server/farm_state.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::barn;

// Used both for the requests and for the account that Own changes, so the premium tier lands on
// the account the routes look at.
constexpr const char* kApp = "com.test";

// Serves the barn on `state`, signed in as guest u1 who owns skins 4 and 7.
struct BarnServer {
  explicit BarnServer(std::shared_ptr<State> state = nullptr) : fixture(std::move(state)) {
    // The argument is evaluated first, so the road and barn routes are registered before the app
    // routes, and all of them share one gate.
    RegisterAppRoutes(fixture.server(), RegisterBarnGate());
    token = fixture.AddSignedInGuest("refresh-u1", "u1");
  }
  std::shared_ptr<RoadGate> RegisterBarnGate() {
    auto gate = RegisterRoadRoutes(fixture.server());
    RegisterBarnRoutes(fixture.server(), gate);
    return gate;
  }
  // The form is taken by value, so the token and app id are added to a copy and the caller's form
  // stays as it was.
  RouteAnswer Post(const char* path, httplib::Params form = {}) {
    form.emplace(protocol::kFieldGuestToken, token);
    form.emplace(protocol::kFieldAppId, kApp);
    return fixture.PostForm(std::string("/app1") + path, form);
  }
  // Index and skin are text so that a test can send something like "1.0". An empty request id
  // leaves the field out altogether.
  RouteAnswer Change(const std::string& index, const std::string& skin, const std::string& requestId = {}) {
    httplib::Params form{{wire::kFieldSheepIndex, index}, {wire::kFieldSheepSkinId, skin}};
    if (!requestId.empty()) form.emplace(protocol::kFieldRequestId, requestId);
    return Post(wire::kChangeSheepSkinPath, form);
  }
  State& state() { return fixture->state(); }
  // Writes straight into the state: skins 4 and 7, the barn's level and the account's premium
  // tier. The barn building is used without a null check, so the farm record must already hold one
  // in slot 0.
  void Own(int barnLevel, int premium) {
    state().Update([&](Records& doc) {
      json& farm = FarmUserRecordIn(doc, "u1");
      farm[kFarmSheepSkinsKey] = {{{"sheep_skin_id", 4}, {"purchase_time", "2026-01-01T00:00:00Z"}},
                                  {{"sheep_skin_id", 7}, {"purchase_time", "2026-02-01T00:00:00Z"}}};
      FindFarmBuilding(farm, wire::kBarnBuildingType, 0)->operator[]("level") = barnLevel;
      json& account = AppAccountRecordIn(doc, "u1", kApp);
      if (!account.is_object()) account = json::object();
      account["top_vip_tier"] = premium;
    });
  }

  LocalServerFixture fixture;
  std::string token;
};

// An untouched user gets empty lists and zero counters from both fetches. The app user of the
// first call must then carry the same two counters.
TEST(BarnRoutes, ANewUserHasAnEmptyBarnAndNoSkinsAndTheAppUserCarriesBothCounters) {
  BarnServer s;
  RouteAnswer barn = s.Post(wire::kUserBarnSheepsInfoPath);
  ASSERT_EQ(barn.status, 200);
  EXPECT_EQ(barn.body, (json{{"user_barn_sheeps_info", json::array()}, {"sheeps_state_save_counter", 0}}));
  RouteAnswer skins = s.Post(wire::kUserSheepSkinsInventoryPath);
  EXPECT_EQ(skins.body, (json{{"user_sheep_skins_inventory_info", json::array()}, {"sheeps_inventory_save_counter", 0}}));

  s.Own(0, 0);
  ASSERT_EQ(s.Change("1", "4").status, 200);
  // Set to 3 while one skin change brings the other counter to 1, so an answer that mixed up the
  // two would fail.
  s.state().Update([](Records& doc) { FarmUserRecordIn(doc, "u1")[kSheepsInventorySaveCounterKey] = 3; });
  RouteAnswer user = s.Post(protocol::application::kFirstCallPath);
  ASSERT_EQ(user.status, 200);
  // The default of -1 tells a missing counter from one that is really 0.
  EXPECT_EQ(user.body["pellowvarne_user"].value("sheeps_state_save_counter", -1), 1);
  EXPECT_EQ(user.body["pellowvarne_user"].value("sheeps_inventory_save_counter", -1), 3);
}

// Slots count from 0, so a capacity of 4 opens 0 to 3 and index 4 is refused until barn level 1.
// Slots 10 and 14 depend on premium and not on the barn, slot 9 stays shut even with premium, and
// 15 is past the end. Readable requests that are not allowed get 403; those out of range or not
// whole numbers get 400.
TEST(BarnRoutes, OnlyOwnedSkinsGoIntoOpenSlotsAndEveryRefusalChangesNothing) {
  // The barn's capacity is 4 at level 0 and 5 at level 1 (the level table's stat).
  struct Case {
    const char* what;
    int level, premium;
    const char *index, *skin;
    int status;
    const char* code;
  } cases[] = {
      {"the last slot of the capacity", 0, 0, "3", "4", 200, ""},
      {"the default skin needs no entry", 0, 0, "0", "1", 200, ""},
      {"past the capacity", 0, 0, "4", "4", 403, wire::kCodeSheepSlotNotOpen},
      {"a premium slot without premium", 0, 0, "10", "4", 403, wire::kCodeSheepSlotNotOpen},
      {"a premium slot with premium", 0, 1, "14", "7", 200, ""},
      {"premium opens no locked slot", 0, 1, "9", "7", 403, wire::kCodeSheepSlotNotOpen},
      {"a higher barn opens more", 1, 0, "4", "7", 200, ""},
      {"a skin not owned", 1, 1, "0", "5", 403, wire::kCodeSheepSkinNotOwned},
      {"past the last slot", 1, 1, "15", "4", 400, wire::kCodeInvalidSheepSkinChange},
      {"not a whole number", 1, 1, "1.0", "4", 400, wire::kCodeInvalidSheepSkinChange},
  };
  // Each case has a server of its own, so an accepted change always brings the counter from 0 to 1
  // and no case sees another's skins.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarnServer s;
    s.Own(c.level, c.premium);
    RouteAnswer a = s.Change(c.index, c.skin);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.code, c.code);
    RouteAnswer barn = s.Post(wire::kUserBarnSheepsInfoPath);
    // The barn is fetched anew and not taken from the change's answer, which shows that the change
    // was stored. Index and skin come back as numbers although the form sent text.
    if (c.status == 200) {
      EXPECT_EQ(a.body.value("sheeps_state_save_counter", -1), 1);
      EXPECT_EQ(barn.body["user_barn_sheeps_info"],
                (json::array({{{"sheep_index", std::stoi(c.index)}, {"sheep_skin_id", std::stoi(c.skin)}}})));
    } else {
      // After a refusal the fetch must look exactly like a new user's: no entry and a counter
      // still at 0.
      EXPECT_EQ(barn.body, (json{{"user_barn_sheeps_info", json::array()}, {"sheeps_state_save_counter", 0}}));
    }
  }
}

// Two changes to slot 2 leave one entry with the later skin, 7, while the counter reaches 2: it
// counts changes and not filled slots.
TEST(BarnRoutes, AChangeReplacesTheSlotsSkinAndMovesTheSheepSkinObjective) {
  BarnServer s;
  s.Own(0, 0);
  ASSERT_EQ(s.Change("2", "4").status, 200);
  RouteAnswer second = s.Change("2", "7");
  ASSERT_EQ(second.status, 200);
  EXPECT_EQ(second.body.value("sheeps_state_save_counter", -1), 2);
  EXPECT_EQ(second.body["user_barn_sheeps_info"], (json::array({{{"sheep_index", 2}, {"sheep_skin_id", 7}}})));
  EXPECT_TRUE(second.body.contains(protocol::daily_objectives::kUpdatedObjectivesKey)) << second.body.dump();
}

// The same request id is sent before and after a restart, as a client would that never got its
// answer. The kept answer has to come from the file, since the first server is gone.
TEST(BarnRoutes, TheSameRequestAfterARestartGetsItsKeptAnswerAndChangesOnce) {
  TempFolder folder;
  const auto file = folder.path() / "state.db";
  // Declared outside the block so that the first answer outlives the server that gave it.
  RouteAnswer first;
  {
    // The block ends the first server and its state before the second opens the same file.
    BarnServer s(std::make_shared<State>(file));
    s.Own(0, 0);
    first = s.Change("1", "4", "rid-barn-1");
    ASSERT_EQ(first.status, 200);
  }
  BarnServer s(std::make_shared<State>(file));
  RouteAnswer again = s.Change("1", "4", "rid-barn-1");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, first.body);
  // A change applied twice would show 2 here. Equal answers alone would not prove that the slot
  // was written once.
  EXPECT_EQ(s.Post(wire::kUserBarnSheepsInfoPath).body.value("sheeps_state_save_counter", -1), 1);
}

}  // namespace
}  // namespace sheep::server

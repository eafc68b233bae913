// The jumping area's routes: the fence takes only a fence the caller owns (or
// the default one), the prop levels only four whole numbers from 0 to 4.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/building_economy.h"
#include "protocol/common.h"
#include "protocol/farm.h"
#include "server/building_skin_routes.h"
#include "server/farm_state.h"
#include "server/identity_routes.h"
#include "server/jumping_area_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::farm;

class JumpingAreaRoutesTest : public ::testing::Test {
 protected:
  JumpingAreaRoutesTest() {
    RegisterRoadRoutes(fixture_.server());
    auto gate = RegisterRoadRoutes(fixture_.server());
    RegisterJumpingAreaRoutes(fixture_.server(), gate);
    RegisterBuildingSkinRoutes(fixture_.server(), gate);  // the fence shares the skin change's path
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    EXPECT_FALSE(token_.empty());
    // Owns fence 7; 9 is a farm decoration, not a fence.
    state().Update([](Records& doc) {
      FarmUserRecordIn(doc, "u1")[kFarmDecorationSkinsKey] = {{{"decoration_skin_id", 7}, {"decoration_type", 1}},
                                                              {{"decoration_skin_id", 9}, {"decoration_type", 0}}};
    });
  }
  State& state() { return fixture_->state(); }
  using Answer = RouteAnswer;
  Answer Post(const char* path, httplib::Params form, bool signedIn = true) {
    if (signedIn) form.emplace(protocol::kFieldGuestToken, token_);
    return fixture_.PostForm(std::string("/app1") + path, form);
  }
  Answer ChangeFence(const char* kind, const char* slot, const char* skin, bool signedIn = true) {
    return Post(wire::kBuildingSkinChangePath,
                {{wire::kFieldBuildingType, kind}, {wire::kFieldBuildingSlotIndex, slot}, {wire::kFieldBuildingSkinId, skin}},
                signedIn);
  }
  // The fence's skin and the buildings counter as kept.
  std::pair<int, int> Fence() {
    std::pair<int, int> kept{-1, -1};
    state().Read([&](const Records& doc) {
      const json* farm = FindFarmUserRecord(doc, "u1");
      if (!farm) return;
      json copy = *farm;
      if (json* fence = FindFarmBuilding(copy, kJumpingAreaBuildingType, kJumpingAreaFenceSlotIndex))
        kept.first = fence->value("building_skin_id", -1);
      kept.second = copy.value(kBuildingsStateSaveCounterKey, 0);
    });
    return kept;
  }
  json AppUserLevels() {
    json appUser = json::object();
    state().Read([&](const Records& doc) { AddJumpingAreaFieldsToAppUser(doc, "u1", appUser); });
    return appUser.contains("pellowvarne_user") ? appUser["pellowvarne_user"].value(kJumpingAreaPropLevelsKey, json())
                                                : json();
  }

  LocalServerFixture fixture_;
  std::string token_;
};

TEST_F(JumpingAreaRoutesTest, TheFenceTakesOnlyAnOwnedFenceOrTheDefaultAndAnswersTheNewCounter) {
  const auto [startSkin, startCounter] = Fence();
  struct Refusal {
    const char* what;
    const char *kind, *slot, *skin;
    int status;
    const char* code;
  } refusals[] = {
      {"a fence not owned", "11", "1", "8", 403, wire::kCodeFenceSkinNotOwned},
      {"a farm decoration", "11", "1", "9", 403, wire::kCodeFenceSkinNotOwned},
      {"the area, not its fence", "11", "0", "7", 400, wire::kCodeNotAJumpingAreaFence},
      // The shared skin path reads the form before it picks the fence's rule.
      {"no whole number", "11", "1", "7x", 400, protocol::building_economy::kCodeInvalidBuildingSkinChange},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    Answer a = ChangeFence(r.kind, r.slot, r.skin);
    EXPECT_EQ(a.status, r.status);
    EXPECT_EQ(a.code, r.code);
  }
  EXPECT_EQ(ChangeFence("11", "1", "7", false).status, 401);
  EXPECT_EQ(Fence(), std::make_pair(startSkin, startCounter)) << "refusals change nothing";

  Answer owned = ChangeFence("11", "1", "7");
  EXPECT_EQ(owned.status, 200);
  EXPECT_EQ(owned.body.value(kBuildingsStateSaveCounterKey, -1), startCounter + 1);
  EXPECT_EQ(Fence(), std::make_pair(7, startCounter + 1));
  Answer fallback = ChangeFence("11", "1", "2");
  EXPECT_EQ(fallback.status, 200);
  EXPECT_EQ(fallback.body.value(kBuildingsStateSaveCounterKey, -1), startCounter + 2);
  EXPECT_EQ(Fence(), std::make_pair(2, startCounter + 2));
}

TEST_F(JumpingAreaRoutesTest, PropLevelsAreKeptOnlyAsFourWholeNumbersFromZeroToFour) {
  for (const char* levels : {"[3,3,3]", "[3,3,3,3,3]", "[5,3,3,3]", "[-1,3,3,3]", "[3.5,3,3,3]", "[true,3,3,3]",
                             "[\"3\",3,3,3]", "3", "", "{}"}) {
    SCOPED_TRACE(levels);
    Answer a = Post(wire::kJumpingAreaPropLevelsPath, {{wire::kFieldJumpingAreaPropLevels, levels}});
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.code, wire::kCodeInvalidPropLevels);
  }
  EXPECT_EQ(Post(wire::kJumpingAreaPropLevelsPath, {{wire::kFieldJumpingAreaPropLevels, "[0,4,2,1]"}}, false).status,
            401);
  EXPECT_TRUE(AppUserLevels().is_null()) << "nothing kept before a valid save";

  EXPECT_EQ(Post(wire::kJumpingAreaPropLevelsPath, {{wire::kFieldJumpingAreaPropLevels, "[0,4,2,1]"}}).status, 200);
  EXPECT_EQ(AppUserLevels(), json::parse("[0,4,2,1]"));
}

}  // namespace
}  // namespace sheep::server

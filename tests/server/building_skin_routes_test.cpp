// The building skin change: a building takes a skin of its own kind that the
// caller owns, or the kind's default skin; every refusal changes nothing.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "protocol/building_economy.h"
#include "protocol/common.h"
#include "protocol/farm.h"
#include "server/building_skin_routes.h"
#include "server/farm_state.h"
#include "server/identity_routes.h"
#include "server/road_routes.h"
#include "support/local_server_fixture.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::building_economy;
namespace farm_wire = protocol::farm;

// Each test gets its own local server with one signed-in guest and four known buildings, set up by
// writing the records directly. Tests then go through the HTTP route with Change and compare the
// outcome through Kept, which reads the stored farm instead of the reply. Both the setup and Kept
// walk kPlaces, so a place added there is built, read back and expected in the same order.
class BuildingSkinRoutesTest : public ::testing::Test {
 protected:
  BuildingSkinRoutesTest() {
    RegisterRoadRoutes(fixture_.server());
    RegisterBuildingSkinRoutes(fixture_.server(), RegisterRoadRoutes(fixture_.server()));
    token_ = fixture_.AddSignedInGuest("refresh-u1", "u1");
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_FALSE(token_.empty());
    // Two extra buildings, a farm house and a gem mine; skin 5 is owned for kind 6 only.
    state().Update([](Records& doc) {
      json& farm = FarmUserRecordIn(doc, "u1");
      for (auto [kind, slot] : kPlaces) {
        const json built{{"building_type", kind}, {"building_slot_index", slot}, {"building_skin_id", 1}, {"level", 1}};
        // A record already in that slot is overwritten whole, so each place holds one building
        // with skin 1 at level 1, whatever the farm started with.
        if (json* kept = FindFarmBuilding(farm, kind, slot)) *kept = built;
        else farm[kFarmBuildingsKey].push_back(built);
      }
      farm[kFarmBuildingSkinsKey] = {{{"building_type", 6}, {"building_skin_id", 5}},
                                     {{"building_type", 8}, {"building_skin_id", 4}}};
    });
  }
  State& state() { return fixture_->state(); }
  using Answer = RouteAnswer;
  // Numbers are passed as text so that a test can send malformed values such as "5.0" or an empty
  // kind.
  Answer Change(const char* kind, const char* slot, const char* skin, bool signedIn = true) {
    httplib::Params form{{farm_wire::kFieldBuildingType, kind},
                         {farm_wire::kFieldBuildingSlotIndex, slot},
                         {farm_wire::kFieldBuildingSkinId, skin}};
    if (signedIn) form.emplace(protocol::kFieldGuestToken, token_);
    return fixture_.PostForm(std::string("/app1") + protocol::farm::kBuildingSkinChangePath, form);
  }
  // The skin of each of the four buildings and the buildings counter, as kept.
  json Kept() {
    json kept;
    state().Read([&](const Records& doc) {
      const json* found = FindFarmUserRecord(doc, "u1");
      if (!found) return;
      // The lookup works on a copy, so reading cannot alter the stored farm. Each place in kPlaces
      // must have a building, since the found pointer is used unchecked.
      json farm = *found;
      for (auto [kind, slot] : kPlaces)
        kept["skins"].push_back(FindFarmBuilding(farm, kind, slot)->value("building_skin_id", -1));
      kept["counter"] = farm.value(kBuildingsStateSaveCounterKey, 0);
    });
    return kept;
  }
  static constexpr std::pair<int, int> kPlaces[] = {{1, 0}, {6, 0}, {6, 1}, {8, 0}};

  LocalServerFixture fixture_;
  std::string token_;
};

TEST_F(BuildingSkinRoutesTest, RefusalsOfSkinsNotOwnedForThatKindOrBadFormsChangeNothing) {
  // Taken once and compared after the whole table, so one refused row that changed a skin or the
  // counter would show at the end.
  const json before = Kept();
  struct Refusal {
    const char* what;
    const char *kind, *slot, *skin;
    int status;
    const char* code;
  } refusals[] = {
      {"owned for another kind", "1", "0", "5", 403, wire::kCodeBuildingSkinNotOwned},
      {"not owned at all", "6", "0", "9", 403, wire::kCodeBuildingSkinNotOwned},
      {"the gem mine has no default skin", "8", "0", "2", 403, wire::kCodeBuildingSkinNotOwned},
      {"no building in that slot", "6", "2", "5", 409, wire::kCodeNoBuildingRecord},
      // The fence shares the path under its own rule.
      {"the jumping area itself", "11", "0", "2", 400, protocol::farm::kCodeNotAJumpingAreaFence},
      {"a fence skin not owned", "11", "1", "9", 403, protocol::farm::kCodeFenceSkinNotOwned},
      {"no whole number", "6", "0", "5.0", 400, wire::kCodeInvalidBuildingSkinChange},
      {"no kind", "", "0", "5", 400, wire::kCodeInvalidBuildingSkinChange},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    Answer a = Change(r.kind, r.slot, r.skin);
    EXPECT_EQ(a.status, r.status);
    EXPECT_EQ(a.code, r.code);
  }
  // The same form with a token would be accepted, since skin 5 is owned for kind 6, so the 401
  // comes from the missing token alone.
  EXPECT_EQ(Change("6", "0", "5", false).status, 401);
  EXPECT_EQ(Kept(), before);
}

TEST_F(BuildingSkinRoutesTest, AnOwnedOrDefaultSkinGoesOnThatSlotOnlyAndRaisesTheCounter) {
  const int counter = Kept()["counter"].get<int>();
  Answer owned = Change("6", "1", "5");
  ASSERT_EQ(owned.status, 200);
  // The default of -1 makes a missing field fail the check instead of passing as a plausible
  // value.
  EXPECT_EQ(owned.body.value(kBuildingsStateSaveCounterKey, -1), counter + 1);
  EXPECT_EQ(owned.body["updated_building_info"].value("building_skin_id", -1), 5);
  EXPECT_EQ(owned.body["updated_building_info"].value("building_slot_index", -1), 1);

  // Skin 2 is not among the owned skins, so it can only be accepted as the default of kind 1.
  Answer fallback = Change("1", "0", "2");
  ASSERT_EQ(fallback.status, 200);
  EXPECT_EQ(Change("8", "0", "4").status, 200) << "an owned gem mine skin";
  // Skins follow kPlaces: 2 on kind 1, the untouched 1 on slot 0 of kind 6, 5 on its slot 1, and 4
  // on kind 8. Three accepted changes raise the counter by three.
  EXPECT_EQ(Kept(), (json{{"skins", {2, 1, 5, 4}}, {"counter", counter + 3}}))
      << "the other extra building keeps its skin";
}

}  // namespace
}  // namespace sheep::server

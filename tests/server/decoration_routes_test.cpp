// The decoration calls: placing needs an earned award and an owned farm
// decoration skin, sizes and positions stay in range and finite, stored
// entries that do not read are not handed out, and a repeated request places once.
#include "server/decoration_routes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/application.h"
#include "protocol/common.h"
#include "protocol/decorations.h"
#include "protocol/website.h"
#include "server/all_routes.h"
#include "server/app_routes.h"
#include "server/farm_state.h"
#include "support/signed_in_routes_test.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::decorations;

// Place and Move send their forms through the base class's Post, while SetUpFarm writes the farm
// record directly, so a test can choose its stars and skins without earning them.
class DecorationRoutesTest : public SignedInRoutesTest {
 protected:
  // With isNew "false" the same form asks for a change to a placed decoration. An empty requestId
  // leaves the field out, so ordinary calls do not count as repeats of each other.
  Answer Place(const std::string& index, const std::string& skin, const char* isNew = "true",
               std::string requestId = {}) {
    httplib::Params form{{wire::kFieldNewDecoration, isNew},
                         {wire::kFieldDecorationIndex, index},
                         {wire::kFieldDecorationSkinId, skin}};
    if (!requestId.empty()) form.emplace(protocol::kFieldRequestId, requestId);
    return Post(wire::kChangeDecorationSkinPath, form);
  }
  // Sizes and positions are passed as text so that a test can send values no number type would
  // hold, such as an empty size or "1e400".
  Answer Move(const std::string& index, const std::string& size, const std::string& x, const std::string& y,
              const std::string& flipped = "false") {
    return Post(wire::kMoveResizeDecorationPath, {{wire::kFieldDecorationIndex, index},
                                                  {wire::kFieldUserSelectedSize, size},
                                                  {wire::kFieldMapPositionX, x},
                                                  {wire::kFieldMapPositionY, y},
                                                  {wire::kFieldIsFlipped, flipped}});
  }
  json PlacedList() { return Post(wire::kUserPlacedDecorationsInfoPath, {}).body["user_placed_decorations_info"]; }
  // Two stars earn the first decoration award (three decorations); skin 3 is a
  // farm decoration, 7 a fence.
  void SetUpFarm(int stars) {
    ASSERT_TRUE(fixture_->state().Update([&](Records& doc) {
      json& farm = FarmUserRecordIn(doc, "u1");
      // Assignment replaces the earlier values, so a test may call SetUpFarm again with more
      // stars. Decorations already placed are not touched.
      farm["user_cert_stars_info"] = {{"beautiful_farms_comitee_stars", stars}};
      farm["decoration_skins"] = {{{"decoration_skin_id", 3}, {"decoration_type", 0}},
                                  {{"decoration_skin_id", 7}, {"decoration_type", 1}}};
    }));
  }
};

TEST_F(DecorationRoutesTest, PlacingNeedsAnEarnedAwardAndAnOwnedFarmDecorationSkin) {
  SetUpFarm(1);
  EXPECT_EQ(Place("0", "3").code, wire::kCodeNoDecorationAwardLeft) << "one star earns no decoration";
  // From here awards are available, so the next two refusals can only be about the skin: 7 is
  // owned but of the wrong type, and 4 is not owned at all.
  SetUpFarm(2);
  EXPECT_EQ(Place("0", "7").code, wire::kCodeDecorationSkinNotOwned) << "a fence is no farm decoration";
  EXPECT_EQ(Place("0", "4").code, wire::kCodeDecorationSkinNotOwned);
  // Takes indexes 0, 2 and 4, which shows that gaps are allowed. The counter reads 1, 2, 3, so the
  // refused calls before the loop did not raise it.
  for (int i = 0; i < 3; ++i) {
    Answer a = Place(std::to_string(i * 2), "3");
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body.value(wire::kDecorationsStateSaveCounterPath, -1), i + 1);
  }
  // All three awards are used up by now, yet the answer names the index: a taken index is reported
  // ahead of the missing award.
  EXPECT_EQ(Place("2", "3").code, wire::kCodeInvalidDecoration) << "the index is taken";
  // Index 9 is free and skin 3 is owned, which leaves the award limit as the only ground for
  // refusal.
  Answer fourth = Place("9", "3");
  EXPECT_EQ(fourth.status, 409);
  EXPECT_EQ(fourth.code, wire::kCodeNoDecorationAwardLeft);
  EXPECT_EQ(Place("5", "3", "false").code, wire::kCodeDecorationNotFound) << "a change needs a placed decoration";

  const json list = PlacedList();
  ASSERT_EQ(list.size(), 3u);
  // The placing form carries no position or size, so these are the values a new decoration starts
  // with. They are compared as text because the answer carries them as strings.
  EXPECT_EQ(list[0].value("map_position_x", ""), "-1749");
  EXPECT_EQ(list[0].value("map_position_y", ""), "-782");
  EXPECT_EQ(list[0].value("user_selected_size", ""), "1");
  json fields = json::object();
  // The fields are added to an empty object, so the counter found there comes from this call
  // alone; 3 matches the three placements that succeeded.
  fixture_->state().Read([&](const Records& doc) { AddDecorationFieldsToAppUser(doc, "u1", fields); });
  EXPECT_EQ(fields["pellowvarne_user"].value("decorations_state_save_counter", -1), 3);
}

TEST_F(DecorationRoutesTest, SizesAndPositionsOutOfRangeOrNotFiniteAreRefused) {
  SetUpFarm(2);
  // Index 0 must hold a decoration, or the rows below could be refused for a missing one instead
  // of for their values.
  ASSERT_EQ(Place("0", "3").status, 200);
  // Every 400 row spoils one field and keeps the rest valid. "1e400" is written like a number but
  // exceeds the largest double, about 1.8e308. Index 4 is well formed but was never placed, hence
  // 404. The accepted row stays last because the checks after the loop read its values.
  struct Case {
    const char *index, *size, *x, *y, *flipped;
    int status;
  } cases[] = {
      {"0", "0.05", "0", "0", "false", 400}, {"0", "11", "0", "0", "false", 400},
      {"0", "NaN", "0", "0", "false", 400},  {"0", "1", "inf", "0", "false", 400},
      {"0", "1", "0", "-nan", "false", 400}, {"0", "1", "1e400", "0", "false", 400},
      {"0", "1", "100001", "0", "false", 400}, {"0", "", "0", "0", "false", 400},
      {"0", "1", "0", "0", "yes", 400},      {"x", "1", "0", "0", "false", 400},
      {"4", "1", "0", "0", "false", 404},    {"0", "2.5", "-1200.5", "300", "true", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.index) + " " + c.size + " " + c.x + " " + c.y + " " + c.flipped);
    EXPECT_EQ(Move(c.index, c.size, c.x, c.y, c.flipped).status, c.status);
  }
  const json list = PlacedList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].value("user_selected_size", ""), "2.5");
  EXPECT_EQ(list[0].value("map_position_x", ""), "-1200.5");
  EXPECT_TRUE(list[0].value("is_flipped", false));
}

TEST_F(DecorationRoutesTest, StoredDecorationsThatDoNotReadAreNeitherListedNorCounted) {
  SetUpFarm(2);
  ASSERT_TRUE(fixture_->state().Update([](Records& doc) {
    // Only map_position_x is unreadable, so a single bad field is enough to drop the whole entry.
    json bad = {{"decoration_index", 0}, {"decoration_skin_id", 3}, {"user_selected_size", "1"},
                {"map_position_x", "NaN"}, {"map_position_y", "0"}, {"is_flipped", false}};
    // Three copies equal the three awards that two stars give. If they were counted, the placement
    // below would have no award left.
    FarmUserRecordIn(doc, "u1")["placed_decorations"] = {bad, bad, bad};
  }));
  EXPECT_TRUE(PlacedList().empty());
  EXPECT_EQ(Place("1", "3").status, 200) << "the unreadable ones take no award";
}

TEST_F(DecorationRoutesTest, ARepeatedRequestIdPlacesOnce) {
  SetUpFarm(2);
  Answer first = Place("0", "3", "true", "req-deco-1");
  // Without the request id this call would be refused, since index 0 is already taken. The equal
  // body shows that the first answer is given again.
  Answer again = Place("0", "3", "true", "req-deco-1");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(PlacedList().size(), 1u);
}

}  // namespace
}  // namespace sheep::server

// The road batch build: the batch must join the road, lie in an open area and
// use an unused award; a repeated request builds once; the blob reaches the
// app-user record.
#include "server/road_batch_routes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "protocol/common.h"
#include "protocol/farm_roads.h"
#include "protocol/website.h"
#include "server/all_routes.h"
#include "server/cert_routes.h"
#include "server/farm_state.h"
#include "support/signed_in_routes_test.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::road_batches;

class RoadBatchRoutesTest : public SignedInRoutesTest {
 protected:
  Answer Build(const std::string& index, std::string requestId = {}) {
    httplib::Params form{{wire::kFieldRoadBatchIndex, index}};
    if (!requestId.empty()) form.emplace(protocol::kFieldRequestId, requestId);
    return Post(wire::kBuildRoadBatchPath, std::move(form));
  }
  // The table gives 2 road awards on every odd point but 7, 17 and 27; a
  // gem mine on 4, a hotel on 10.
  void SetStars(int stars) {
    ASSERT_TRUE(fixture_->state().Update([&](Records& doc) {
      FarmUserRecordIn(doc, "u1")["user_cert_stars_info"]["beautiful_farms_comitee_stars"] = stars;
    }));
  }
  json Blob() {
    json fields = json::object();
    fixture_->state().Read([&](const Records& doc) {
      AddCertFieldsToAppUser(doc, "u1", fields);
      AddRoadBatchFieldsToAppUser(doc, "u1", fields);
    });
    return fields["user_cert_stars_info"][wire::kOpenedRoadBatchesBlobPath];
  }
  int BuiltCount() {
    int n = 0;
    for (const json& e : Blob()) n += e.get<bool>() ? 1 : 0;
    return n;
  }
};

TEST_F(RoadBatchRoutesTest, ABatchIsBuiltOnlyWhenJoinedUnbuiltAndAwarded) {
  EXPECT_EQ(Blob().size(), 32u) << "one entry per batch before any build";
  EXPECT_EQ(Build("1").code, wire::kCodeNoRoadBatchAward) << "no stars, no award";
  SetStars(1);  // 2 awards
  EXPECT_EQ(Build("0").code, wire::kCodeRoadBatchNotOpen) << "joins nothing built";
  Answer first = Build("1");
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_TRUE(first.body[wire::kOpenedRoadBatchesBlobPath][1].get<bool>());
  EXPECT_EQ(Build("1").code, wire::kCodeRoadBatchBuilt);
  EXPECT_EQ(Build("17").status, 200) << "joins batch 1";
  EXPECT_EQ(Build("2").code, wire::kCodeNoRoadBatchAward) << "both awards used";
  EXPECT_EQ(BuiltCount(), 2);
  EXPECT_TRUE(Blob()[17].get<bool>());

  for (const char* bad : {"", "32", "-1", "x", "1.0"}) EXPECT_EQ(Build(bad).code, wire::kCodeUnknownRoadBatch) << bad;
  EXPECT_EQ(BuiltCount(), 2);
}

TEST_F(RoadBatchRoutesTest, HotelAndGemMineAreasOpenWithTheirAwardsAndTheFarmHouseGatesTheRest) {
  SetStars(3);  // 4 road awards, the gem mine not yet
  ASSERT_EQ(Build("2").status, 200);
  ASSERT_EQ(Build("1").status, 200);
  EXPECT_EQ(Build("28").code, wire::kCodeRoadBatchNotOpen) << "no hotel";
  EXPECT_EQ(Build("29").code, wire::kCodeRoadBatchNotOpen) << "no gem mine";
  SetStars(10);  // gem mine and hotel earned
  EXPECT_EQ(Build("28").status, 200);
  EXPECT_EQ(Build("29").status, 200);

  // A farm house whose road stat is 0 closes the first area, batch 19 among it.
  ASSERT_TRUE(fixture_->state().Update([&](Records& doc) {
    FarmUserRecordIn(doc, "u1")[kFarmBuildingsKey].push_back({{"building_type", 1}, {"building_slot_index", 0},
                                                              {"building_skin_id", 0}, {"level", 1}});
  }));
  EXPECT_EQ(Build("19").code, wire::kCodeRoadBatchNotOpen);
  EXPECT_EQ(Build("21").status, 200) << "outside the closed areas";
}

TEST_F(RoadBatchRoutesTest, ARetriedRequestBuildsOnceAndUsesOneAward) {
  SetStars(1);
  Answer first = Build("1", "req-road-1");
  Answer again = Build("1", "req-road-1");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(BuiltCount(), 1);
  EXPECT_EQ(Build("2", "req-road-2").status, 200) << "the second award is still there";
}

}  // namespace
}  // namespace sheep::server

// The road batch build: the batch must join the road, lie in an open area and
// use an unused award; a repeated request builds once; the blob reaches the
// app-user record.
#include "server/road_batch_routes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

  // A new farm's farm house (level 0, road stat 0) keeps the first area closed, batch 19 among it.
  EXPECT_EQ(Build("19").code, wire::kCodeRoadBatchNotOpen);
  EXPECT_EQ(Build("21").status, 200) << "outside the closed areas";
}

// The farm house's road stat (half its level) opens one area more at each whole number.
TEST_F(RoadBatchRoutesTest, TheFarmHousesRoadStatOpensTheAreasOneByOne) {
  struct Case {
    int houseLevel;
    int built;  // the one batch built before
    const char* batch;
    bool open;
  } cases[] = {
      {0, 1, "19", false}, {1, 1, "19", false}, {2, 1, "19", true},  // the first area: stat 1
      {2, 19, "4", false}, {4, 19, "4", true},                       // 4 lies in the first two
      {16, 11, "10", false}, {17, 11, "10", false}, {18, 11, "10", true},  // the last area: stat 9
  };
  SetStars(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "farm house level " << c.houseLevel << ", batch " << c.batch);
    ASSERT_TRUE(fixture_->state().Update([&](Records& doc) {
      json& farm = FarmUserRecordIn(doc, "u1");
      (*FindFarmBuilding(farm, 1, 0))["level"] = c.houseLevel;
      std::vector<bool> blob(wire::kRoadBatchCount, false);
      blob[static_cast<size_t>(c.built)] = true;
      farm[wire::kOpenedRoadBatchesBlobPath] = blob;
    }));
    Answer a = Build(c.batch);
    EXPECT_EQ(a.status, c.open ? 200 : 409) << a.body.dump();
    if (!c.open) {
      EXPECT_EQ(a.code, wire::kCodeRoadBatchNotOpen);
    }
  }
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

// The star purchase and the decoration skin award claim: prices from the
// star-level table, all-or-nothing payment, the top star, and grants once.
#include "server/cert_routes.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/decimal.h"
#include "protocol/application.h"
#include "protocol/certificates.h"
#include "protocol/common.h"
#include "protocol/farm.h"
#include "protocol/website.h"
#include "server/all_routes.h"
#include "server/app_routes.h"
#include "server/currency_ledger.h"
#include "server/farm_state.h"
#include "support/signed_in_routes_test.h"

namespace sheep::server {
namespace {

using nlohmann::json;
namespace wire = protocol::certificates;
namespace farm = protocol::farm;

// Purchases and claims go through the real routes, while stars, buildings, skins and balances are
// written straight into the state to reach a wanted starting point. Results are checked both in
// the reply and in what is stored, the latter through Balance, Snapshot and AppUserFields. The
// setters overwrite what they name, so a test can call them again between cases to start from
// known values.
class CertRoutesTest : public SignedInRoutesTest {
 protected:
  Answer Buy(const char* cert, std::string requestId = {}) {
    httplib::Params form{{wire::kFieldCertName, cert}};
    // Without an id the field is left out altogether, so purchases that send none are separate
    // requests and each one can be charged.
    if (!requestId.empty()) form.emplace(protocol::kFieldRequestId, requestId);
    return Post(wire::kBuyCertStarPath, form);
  }
  // Replaces the whole currencies object, so a currency not listed here is no longer held in the
  // account record.
  void SetBalances(const json& currencies) {
    ASSERT_TRUE(fixture_->state().Update(
        [&](Records& doc) { AppAccountRecordIn(doc, "u1", kGuestAppId)["currencies"] = currencies; }));
  }
  // Goes through Update, which hands over the writable records the account lookup is given here.
  // The amount comes back as decimal text, so tests compare it with strings such as "7500".
  std::string Balance(const char* name) {
    std::string out;
    fixture_->state().Update(
        [&](Records& doc) { out = CurrencyBalance(AppAccountRecordIn(doc, "u1", kGuestAppId), name).ToString(); });
    return out;
  }
  // Calls the function that fills the app user directly, with no request, and so shows the stars
  // and counters a client would be told.
  json AppUserFields() {
    json fields = json::object();
    fixture_->state().Read([&](const Records& doc) { AddCertFieldsToAppUser(doc, "u1", fields); });
    return fields;
  }
  // Sets the count without needs or payment, which lets a test start at any star level.
  void SetStars(const char* field, int stars) {
    ASSERT_TRUE(fixture_->state().Update(
        [&](Records& doc) { FarmUserRecordIn(doc, "u1")["user_cert_stars_info"][field] = stars; }));
  }
  // The farm's record of that place takes these fields.
  void SetBuilding(int kind, const json& fields) {
    ASSERT_TRUE(fixture_->state().Update([&](Records& doc) {
      json* building = FindFarmBuilding(FarmUserRecordIn(doc, "u1"), kind, 0);
      // ASSERT inside the lambda leaves only the lambda, not the test, but the failure is still
      // recorded and the null pointer is not used.
      ASSERT_NE(building, nullptr);
      // Merges the fields, so those not named keep their earlier values.
      building->update(fields);
    }));
  }
  void SetOwnedBuildingSkins(int count) {
    ASSERT_TRUE(fixture_->state().Update([&](Records& doc) {
      json skins = json::array();
      // Ids run from 3 upwards, so a count of 5 gives skins 3 to 7 of kind 1, all different. A
      // count of 0 empties the list.
      for (int i = 0; i < count; ++i) skins.push_back({{"building_type", 1}, {"building_skin_id", 3 + i}});
      FarmUserRecordIn(doc, "u1")[kFarmBuildingSkinsKey] = skins;
    }));
  }
};

// The sheep education fund's star i needs 10 + 10 i building levels and
// 1 + i owned building skins, and costs 3000 + 3500 i cash and 1 + i light
// bulbs; five stars in all.
TEST_F(CertRoutesTest, EachStarIsPricedFromTheTableAndNonePastTheTop) {
  // Levels 20, 20 and 10 make the 50 that the fifth star needs (10 + 10 * 4), and five skins meet
  // its other need, so only prices vary in the loop.
  SetBuilding(1, {{"level", 20}});
  SetBuilding(2, {{"level", 20}});
  SetBuilding(3, {{"level", 10}});
  SetOwnedBuildingSkins(5);
  SetBalances({{"cash", "100000"}, {"light_bulb", "100"}});
  int cash = 100000, bulbs = 100;
  for (int i = 0; i < 5; ++i) {
    Answer a = Buy(farm::kCertSheepEducationFund);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    // Over five stars this takes 3000, 6500, 10000, 13500 and 17000, or 50000 in all, and 15 light
    // bulbs, leaving 50000 and 85.
    cash -= 3000 + 3500 * i;
    bulbs -= 1 + i;
    EXPECT_EQ(a.body["user_cert_stars_info"].value("sheep_education_fund_stars", -1), i + 1);
    // One entry for cash and one for light bulbs, since each star is paid in both.
    EXPECT_EQ(a.body["updated_currency_info"].size(), 2u);
  }
  EXPECT_EQ(Balance("cash"), std::to_string(cash));
  EXPECT_EQ(Balance("light_bulb"), std::to_string(bulbs));

  Answer top = Buy(farm::kCertSheepEducationFund);
  EXPECT_EQ(top.status, 409);
  EXPECT_EQ(top.code, wire::kCodeCertAtTopLevel);
  EXPECT_EQ(Balance("cash"), std::to_string(cash)) << "nothing taken at the top";
  const json fields = AppUserFields();
  EXPECT_EQ(fields["user_cert_stars_info"].value("sheep_education_fund_stars", -1), 5);
  // A certificate without a star is still listed, as 0. The default of -1 would expose a missing
  // key.
  EXPECT_EQ(fields["user_cert_stars_info"].value("beautiful_farms_comitee_stars", -1), 0);
}

// The first star of the sheep education fund: 10 building levels and one
// owned building skin. A construction whose end has passed counts its level.
TEST_F(CertRoutesTest, AStarIsSoldOnlyWhenTheFarmMeetsItsNeeds) {
  struct Case {
    const char* name;
    int barnLevel;
    bool barnBuilding;  // a construction to the next level that ended in 2020
    int skins;
    bool sold;
  } cases[] = {
      {"an empty farm", 0, false, 0, false},
      {"one level short", 9, false, 1, false},
      {"no skin owned", 10, false, 0, false},
      {"both met", 10, false, 1, true},
      {"met by a construction that has ended", 9, true, 1, true},
  };
  SetBalances({{"cash", "100000"}, {"light_bulb", "100"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A sale in an earlier case leaves one star behind. Without the reset the last case would ask
    // for the second star, which needs 20 levels and two skins, and be refused.
    SetStars("sheep_education_fund_stars", 0);
    // All three fields are written every time, so a construction from one case cannot carry over
    // into the next. In the last case level 9 plus the finished construction counts as 10.
    SetBuilding(2, {{"level", c.barnLevel},
                    {"in_construction", c.barnBuilding},
                    {"construction_end_time", c.barnBuilding ? "2020-01-01T00:00:00.0000000Z" : ""}});
    SetOwnedBuildingSkins(c.skins);
    // The whole state is compared, so a refusal that touched any record at all would be seen.
    const json before = fixture_->state().Snapshot();
    Answer a = Buy(farm::kCertSheepEducationFund);
    EXPECT_EQ(a.status, c.sold ? 200 : 409) << a.body.dump();
    if (!c.sold) {
      EXPECT_EQ(a.code, wire::kCodeCertNeedsNotMet);
      EXPECT_EQ(fixture_->state().Snapshot(), before) << "a refusal changes nothing";
    }
  }
}

TEST_F(CertRoutesTest, AShortCurrencyOrAnUnknownNameChangesNothing) {
  SetBuilding(1, {{"level", 10}});
  SetOwnedBuildingSkins(1);
  // Enough cash, no light bulb for the first star's one.
  SetBalances({{"cash", "5000"}, {"light_bulb", "0"}});
  Answer shortBulb = Buy(farm::kCertSheepEducationFund);
  EXPECT_EQ(shortBulb.status, 402);
  EXPECT_EQ(shortBulb.code, protocol::kCodeNotEnoughCurrency);
  // Cash alone would cover the 3000, so a payment made one currency at a time would leave 2000
  // here. The full 5000 shows that nothing is taken unless everything can be paid.
  EXPECT_EQ(Balance("cash"), "5000");
  EXPECT_EQ(Balance("light_bulb"), "0");
  EXPECT_EQ(AppUserFields()["user_cert_stars_info"].value("sheep_education_fund_stars", -1), 0);

  // An empty name, one ending like the star count keys, and a capitalised one are all refused as
  // unknown before any payment.
  for (const char* name : {"", "unique_sheeps_contest_stars", "Unique_sheeps_contest_cert"}) {
    Answer unknown = Buy(name);
    EXPECT_EQ(unknown.status, 400) << name;
    EXPECT_EQ(unknown.code, wire::kCodeUnknownCertificate) << name;
  }
  EXPECT_EQ(Balance("cash"), "5000");
}

TEST_F(CertRoutesTest, ARepeatedRequestIdIsChargedOnce) {
  // The food institute's first star: food production 30 (level 4) and 8 building levels.
  SetBuilding(5, {{"level", 4}});
  SetBuilding(1, {{"level", 4}});
  SetBalances({{"cash", "10000"}, {"gem", "100"}});
  Answer first = Buy(farm::kCertGlobalFoodInstitute, "req-cert-1");
  Answer again = Buy(farm::kCertGlobalFoodInstitute, "req-cert-1");
  ASSERT_EQ(first.status, 200);
  // The second call gets the first reply again in full, including the star count of that moment.
  // The star costs 2500 cash, taken once from 10000.
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(Balance("cash"), "7500");
  EXPECT_EQ(AppUserFields()["user_cert_stars_info"].value("global_food_institute_stars", -1), 1);
}

// The table's skin 7 hangs on point 12, skin 8 on point 22.
TEST_F(CertRoutesTest, ASkinAwardIsGrantedOnceAndOnlyWhenEarned) {
  auto claim = [&](const char* id) {
    return Post(wire::kClaimDecorationSkinAwardPath, {{wire::kFieldDecorationSkinId, id}});
  };
  SetStars("beautiful_farms_comitee_stars", 5);
  SetStars("global_sheeps_foundation_stars", 5);
  Answer early = claim("7");  // 10 stars
  EXPECT_EQ(early.status, 409);
  EXPECT_EQ(early.code, wire::kCodeAwardNotEarned);

  // 5 + 5 + 2 reaches 12 exactly, so the point itself is enough and need not be passed.
  SetStars("worker_rights_foundation_stars", 2);  // 12 stars
  Answer granted = claim("7");
  ASSERT_EQ(granted.status, 200) << granted.body.dump();
  EXPECT_TRUE(granted.body.value(wire::kGrantedPath, false));
  EXPECT_EQ(granted.body.value(wire::kDecorationsInventorySaveCounterPath, -1), 1);
  Answer twice = claim("7");
  ASSERT_EQ(twice.status, 200);
  // The default is true here and false above, so a missing field fails in both places. A repeated
  // claim succeeds but grants nothing and leaves the counter at 1.
  EXPECT_FALSE(twice.body.value(wire::kGrantedPath, true));
  EXPECT_EQ(twice.body.value(wire::kDecorationsInventorySaveCounterPath, -1), 1);
  // Skin 8 needs 22 stars and the farm has 12.
  EXPECT_EQ(claim("8").code, wire::kCodeAwardNotEarned);
  EXPECT_EQ(claim("seven").status, 400);

  json skins;
  fixture_->state().Read(
      [&](const Records& doc) { skins = FindFarmUserRecord(doc, "u1")->value("decoration_skins", json()); });
  // The repeated claim added no second entry, and the refused ones none either.
  ASSERT_EQ(skins.size(), 1u);
  EXPECT_EQ(skins[0].value("header_text", ""), "Golden Fence");
  EXPECT_EQ(AppUserFields()["pellowvarne_user"].value("decorations_inventory_save_counter", -1), 1);
}

}  // namespace
}  // namespace sheep::server

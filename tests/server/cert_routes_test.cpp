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

class CertRoutesTest : public SignedInRoutesTest {
 protected:
  Answer Buy(const char* cert, std::string requestId = {}) {
    httplib::Params form{{wire::kFieldCertName, cert}};
    if (!requestId.empty()) form.emplace(protocol::kFieldRequestId, requestId);
    return Post(wire::kBuyCertStarPath, form);
  }
  void SetBalances(const json& currencies) {
    ASSERT_TRUE(fixture_->state().Update(
        [&](Records& doc) { AppAccountRecordIn(doc, "u1", kGuestAppId)["currencies"] = currencies; }));
  }
  std::string Balance(const char* name) {
    std::string out;
    fixture_->state().Update(
        [&](Records& doc) { out = CurrencyBalance(AppAccountRecordIn(doc, "u1", kGuestAppId), name).ToString(); });
    return out;
  }
  json AppUserFields() {
    json fields = json::object();
    fixture_->state().Read([&](const Records& doc) { AddCertFieldsToAppUser(doc, "u1", fields); });
    return fields;
  }
  void SetStars(const char* field, int stars) {
    ASSERT_TRUE(fixture_->state().Update(
        [&](Records& doc) { FarmUserRecordIn(doc, "u1")["user_cert_stars_info"][field] = stars; }));
  }
};

// The contest's star i costs 2000 + 3000 i cash and 10 + 10 i gems; five stars in all.
TEST_F(CertRoutesTest, EachStarIsPricedFromTheTableAndNonePastTheTop) {
  SetBalances({{"cash", "100000"}, {"gem", "1000"}});
  int cash = 100000, gems = 1000;
  for (int i = 0; i < 5; ++i) {
    Answer a = Buy(farm::kCertUniqueSheepsContest);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    cash -= 2000 + 3000 * i;
    gems -= 10 + 10 * i;
    EXPECT_EQ(a.body["user_cert_stars_info"].value("unique_sheeps_contest_stars", -1), i + 1);
    EXPECT_EQ(a.body["updated_currency_info"].size(), 2u);
  }
  EXPECT_EQ(Balance("cash"), std::to_string(cash));
  EXPECT_EQ(Balance("gem"), std::to_string(gems));

  Answer top = Buy(farm::kCertUniqueSheepsContest);
  EXPECT_EQ(top.status, 409);
  EXPECT_EQ(top.code, wire::kCodeCertAtTopLevel);
  EXPECT_EQ(Balance("cash"), std::to_string(cash)) << "nothing taken at the top";
  const json fields = AppUserFields();
  EXPECT_EQ(fields["user_cert_stars_info"].value("unique_sheeps_contest_stars", -1), 5);
  EXPECT_EQ(fields["user_cert_stars_info"].value("beautiful_farms_comitee_stars", -1), 0);
}

TEST_F(CertRoutesTest, AShortCurrencyOrAnUnknownNameChangesNothing) {
  // Enough cash, one gem short of the first star's 10.
  SetBalances({{"cash", "5000"}, {"gem", "9"}});
  Answer shortGem = Buy(farm::kCertUniqueSheepsContest);
  EXPECT_EQ(shortGem.status, 402);
  EXPECT_EQ(shortGem.code, protocol::kCodeNotEnoughCurrency);
  EXPECT_EQ(Balance("cash"), "5000");
  EXPECT_EQ(Balance("gem"), "9");
  EXPECT_EQ(AppUserFields()["user_cert_stars_info"].value("unique_sheeps_contest_stars", -1), 0);

  for (const char* name : {"", "unique_sheeps_contest_stars", "Unique_sheeps_contest_cert"}) {
    Answer unknown = Buy(name);
    EXPECT_EQ(unknown.status, 400) << name;
    EXPECT_EQ(unknown.code, wire::kCodeUnknownCertificate) << name;
  }
  EXPECT_EQ(Balance("cash"), "5000");
}

TEST_F(CertRoutesTest, ARepeatedRequestIdIsChargedOnce) {
  SetBalances({{"cash", "10000"}, {"gem", "100"}});
  Answer first = Buy(farm::kCertGlobalFoodInstitute, "req-cert-1");
  Answer again = Buy(farm::kCertGlobalFoodInstitute, "req-cert-1");
  ASSERT_EQ(first.status, 200);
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

  SetStars("worker_rights_foundation_stars", 2);  // 12 stars
  Answer granted = claim("7");
  ASSERT_EQ(granted.status, 200) << granted.body.dump();
  EXPECT_TRUE(granted.body.value(wire::kGrantedPath, false));
  EXPECT_EQ(granted.body.value(wire::kDecorationsInventorySaveCounterPath, -1), 1);
  Answer twice = claim("7");
  ASSERT_EQ(twice.status, 200);
  EXPECT_FALSE(twice.body.value(wire::kGrantedPath, true));
  EXPECT_EQ(twice.body.value(wire::kDecorationsInventorySaveCounterPath, -1), 1);
  EXPECT_EQ(claim("8").code, wire::kCodeAwardNotEarned);
  EXPECT_EQ(claim("seven").status, 400);

  json skins;
  fixture_->state().Read(
      [&](const Records& doc) { skins = FindFarmUserRecord(doc, "u1")->value("decoration_skins", json()); });
  ASSERT_EQ(skins.size(), 1u);
  EXPECT_EQ(skins[0].value("header_text", ""), "Golden Fence");
  EXPECT_EQ(AppUserFields()["pellowvarne_user"].value("decorations_inventory_save_counter", -1), 1);
}

}  // namespace
}  // namespace sheep::server

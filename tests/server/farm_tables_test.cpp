/*
 * Builds the certificate table directly, with no server, and checks that its parts fit together.
 * It walks each certificate's star levels, holding every need and price to a known name and a
 * readable amount, and counts the levels on the way. The rewards are then checked against the same
 * total, so a level added to a ladder also calls for changes to the rewards and to the numbers
 * here.
 */
#include "server/farm_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/base/decimal.h"
#include "protocol/farm.h"

namespace sheep::server {
namespace {

namespace farm = protocol::farm;

TEST(FarmTablesTest, CertificateTableHoldsSixLaddersOfMeasurableNeedsAndAwardsAlongTheMap) {
  const eng::json::Json table = FarmCertStarsTable();
  EXPECT_EQ(table["farm_cert_stars_info_version_counter"], kFarmCertStarsTableVersion);
  // A need whose name is not in this set fails the test, so a new kind of need has to be added
  // here as well.
  const std::set<std::string> needs = {
      farm::kNeedBuildingsWithSpecialSkin, farm::kNeedOwnedBuildingSkins, farm::kNeedFarmHouseLevel,
      farm::kNeedTotalBuildingLevels,      farm::kNeedFarmStatA,          farm::kNeedFarmStatB,
      farm::kNeedFoodProductionStat,       farm::kNeedBarnLevel,          farm::kNeedBarnSheepCapacity,
      farm::kNeedOwnedSheepSkins};
  const std::set<std::string> currencies = {"cash", "gem", "simple_screw", "light_bulb", "wooden_plank"};
  int levels = 0;
  for (const char* cert : {farm::kCertBeautifulFarmsComitee, farm::kCertGlobalSheepsFoundation,
                           farm::kCertWorkerRightsFoundation, farm::kCertGlobalFoodInstitute,
                           farm::kCertSheepEducationFund, farm::kCertUniqueSheepsContest}) {
    SCOPED_TRACE(cert);
    // Stops before the const table is indexed with a certificate it does not hold.
    ASSERT_TRUE(table.contains(cert));
    for (const auto& level : table[cert]["cert_star_levels"]) {
      ++levels;
      EXPECT_FALSE(level["needed_stats"].empty());
      EXPECT_FALSE(level["star_claim_price_currency"].empty());
      for (const auto& need : level["needed_stats"]) {
        EXPECT_TRUE(needs.count(need["name"].get<std::string>())) << need.dump();
        // Counts are stored as text, so they are checked by parsing them as Decimal rather than by
        // reading a number.
        EXPECT_TRUE(eng::Decimal::Parse(need["count"].get<std::string>())) << need.dump();
      }
      for (const auto& price : level["star_claim_price_currency"]) {
        EXPECT_TRUE(currencies.count(price["name"].get<std::string>())) << price.dump();
        EXPECT_TRUE(eng::Decimal::Parse(price["count"].get<std::string>())) << price.dump();
      }
    }
  }
  EXPECT_EQ(levels, 30);  // one star map point per level

  // Several awards may share a level, so distinct levels are collected. Thirty different whole
  // numbers with lowest 1 and highest 30 leave no gap, which means every level has an award.
  std::set<int> points;
  for (const auto& award : table["cert_rewards_for_levels"]) {
    points.insert(award["for_level"].get<int>());
    EXPECT_GT(award["award_count"].get<int>(), 0);
  }
  EXPECT_EQ(points.size(), 30u);
  EXPECT_EQ(*points.begin(), 1);
  EXPECT_EQ(*points.rbegin(), 30);
}

}  // namespace
}  // namespace sheep::server

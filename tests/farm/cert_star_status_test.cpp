/*
 * Checks how certificate stars are worked out from the farm's records: what a building stat is
 * worth at a level, what value a need has, whether the next star can be bought and which awards
 * the star total has earned. The fixture loads small JSON tables into the hub's player data, where
 * the farm manager and the certificate script read them, so a test changes an input by editing or
 * resetting that data. The results build on each other: a star status compares needs, and stat
 * needs add up building stats. The last test reads records and the server's table without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/add_manager.h"
#include "core/main_script.h"
#include "core/player_data.h"
#include "engine/base/json_fields.h"
#include "farm/farm_cert_stars_script.h"
#include "farm/farm_manager_script.h"
#include "server/farm_tables.h"
#include "support/engine_fixture.h"

namespace sheep {
namespace {

using eng::json::Json;
using Named = std::vector<std::pair<std::string, double>>;
using Flags = std::vector<std::pair<std::string, bool>>;

// Stats: farm house A 10 +2 to level 5, then A 30 +3 to 10 (B 4 +1 only in
// the first range); the other kinds one range each.
constexpr const char* kLevelTable = R"({"building_level_info":{
  "farm_house":{"building_stats":[
    {"to_level":5,"base_stats":[{"name":"FarmStatA","power":10},{"name":"FarmStatB","power":4}],
                  "increment_stats":[{"name":"FarmStatA","power":2},{"name":"FarmStatB","power":1}]},
    {"to_level":10,"base_stats":[{"name":"FarmStatA","power":30}],"increment_stats":[{"name":"FarmStatA","power":3}]}]},
  "barn":{"building_stats":[{"to_level":10,
    "base_stats":[{"name":"FarmStatA","power":3},{"name":"BarnSheepCapacity","power":5}],
                             "increment_stats":[{"name":"BarnSheepCapacity","power":1}]}]},
  "veterinary":{"building_stats":[{"to_level":10,"base_stats":[{"name":"FarmStatA","power":7}]}]},
  "worker_housing":{"building_stats":[{"to_level":10,"base_stats":[{"name":"FarmStatB","power":6}],
                                       "increment_stats":[{"name":"FarmStatB","power":2}]}]},
  "food_production":{"building_stats":[{"to_level":10,
    "base_stats":[{"name":"FoodProductionStat","power":20},{"name":"FarmStatA","power":1}],
                                        "increment_stats":[{"name":"FoodProductionStat","power":5}]}]},
  "extra_building":{"building_stats":[{"to_level":10,"base_stats":[{"name":"FarmStatA","power":2}],
                                       "increment_stats":[{"name":"FarmStatA","power":1}]}]}}})";

// Kind, slot, skin, level. The second farm house and the extra building in
// slot 12 are never the ones a need reads.
constexpr const char* kBuildings = R"({"user_buildings_info":[
  {"building_type":1,"building_slot_index":0,"building_skin_id":3,"level":3},
  {"building_type":2,"building_slot_index":0,"building_skin_id":2,"level":4},
  {"building_type":3,"building_slot_index":0,"building_skin_id":1,"level":1},
  {"building_type":4,"building_slot_index":0,"building_skin_id":5,"level":2},
  {"building_type":5,"building_slot_index":0,"building_skin_id":1,"level":2},
  {"building_type":6,"building_slot_index":1,"building_skin_id":1,"level":2},
  {"building_type":6,"building_slot_index":0,"building_skin_id":1,"level":1},
  {"building_type":6,"building_slot_index":12,"building_skin_id":1,"level":5},
  {"building_type":1,"building_slot_index":0,"building_skin_id":1,"level":9}]})";

// Three levels of the first certificate, one level without needs of the third.
constexpr const char* kCertTable = R"({"farm_cert_stars_info_version_counter":4,
  "beautiful_farms_comitee_cert":{"cert_star_levels":[
    {"needed_stats":[{"name":"FarmHouseLevel","count":"3"}],
     "star_claim_price_currency":[{"name":"cash","count":"100"}]},
    {"needed_stats":[{"name":"FarmStatA","count":" 35 "},{"name":"BarnLevel","count":"4.0"}],
     "star_claim_price_currency":[{"name":"cash","count":"200"},{"name":"gem","count":"5"}]},
    {"needed_stats":[{"name":"TotalBuildingLevels","count":"1,000"}],
     "star_claim_price_currency":[{"name":"cash","count":"300"}]}]},
  "worker_rights_foundation_cert":{"cert_star_levels":[{"star_claim_price_currency":[{"name":"cash","count":"50"}]}]},
  "cert_rewards_for_levels":[
    {"for_level":1,"award_type":"Decoration","award_count":2},
    {"for_level":3,"award_type":"Decoration","award_count":1},
    {"for_level":3,"award_type":"Decoration","award_count":4},
    {"for_level":5,"award_type":"DecorationSkin","award_count":1,"secondary_type":7},
    {"for_level":5,"award_type":"DecorationSkin","award_count":1,"secondary_type":8},
    {"for_level":6,"award_type":"Decoration","award_count":10},
    {"for_level":0,"award_type":"Decoration","award_count":100},
    {"for_level":31,"award_type":"Decoration","award_count":1000}]})";

class CertStarStatusTest : public testing_support::EngineTest {
 protected:
  CertStarStatusTest() {
    // Never activated: only their fields are used.
    hub = &eng::NewObject("Hub", nullptr, false).Add<MainScript>();
    // The member pointer names the hub field that receives the farm manager. The certificate
    // script below is added without one, and the tests reach it through certStars.
    farm = &AddManager(eng::NewObject("Farm", nullptr, false), *hub, &MainScript::farmManagerScript);
    certStars = &AddManager<FarmCertStarsScript>(eng::NewObject("CertStars", nullptr, false), *hub);

    PlayerData& d = data();
    d.general_building_level_info = eng::json::Read<GameGeneralBuildingLevelInfo>(Json::parse(kLevelTable));
    d.saved_user_buildings_info = eng::json::Read<UserBuildingsInfoResult>(Json::parse(kBuildings));
    d.farm_cert_stars_info = eng::json::Read<GameGeneralCertStarLevelsInfo>(Json::parse(kCertTable));
    // Three blank entries are enough because the need counts entries, not their contents; the two
    // empty sheep skin objects below work the same way.
    d.user_building_skins_inventory_result.emplace().user_building_skins_inventory_info.resize(3);
    d.user_sheep_skins_inventory_result = eng::json::Read<UserSheepSkinsInventoryResult>(eng::json::Json::parse(R"({"user_sheep_skins_inventory_info":[{},{}]})"));
    d.appUser.emplace();
  }

  PlayerData& data() { return hub->GetPlayerData(); }
  // Valid only while appUser holds a value; a test that resets it must emplace it again before
  // calling this.
  UserCertStarsInfoResult& userStars() { return data().appUser->user_cert_stars_info; }

  MainScript* hub;
  FarmManagerScript* farm;
  FarmCertStarsScript* certStars;
};

// Within a range the value is the base plus the increment times the levels since the previous
// range ended. For kind 1, level 3 gives 10 + 3 * 2 = 16, level 6 is the first of the second range
// and gives 30 + 1 * 3 = 33, and level 12 gives 30 + 7 * 3 = 51.
TEST_F(CertStarStatusTest, BuildingStatValueAndWhatTheNextLevelAdds) {
  struct Case {
    int kind, level;
    const char* stat;
    // At a range's last level the increase is the next range's base less the present value: 30 -
    // 20 = 10 at level 5. It is 0 when the next range lacks the stat, and from the table's last
    // level on.
    double value, increase;
  } cases[] = {
      {1, 0, "FarmStatA", 10, 2},   {1, 3, "FarmStatA", 16, 2},
      {1, 5, "FarmStatA", 20, 10},  // the next range starts from its own base
      {1, 6, "FarmStatA", 33, 3},   {1, 10, "FarmStatA", 45, 0},  // top of the table
      {1, 12, "FarmStatA", 51, 0},  // past the table: the last range goes on
      {1, 5, "FarmStatB", 9, 0},    // the next range lacks the stat
      {1, 1, "Unknown", 0, 0},      {7, 1, "FarmStatA", 0, 0},  // a kind without a table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.level) + " " + c.stat);
    EXPECT_EQ(farm->GetBuildingStatValue(c.kind, c.level, c.stat), std::make_pair(c.value, c.increase));
  }
  data().general_building_level_info.reset();
  EXPECT_EQ(farm->GetBuildingStatValue(1, 3, "FarmStatA"), std::make_pair(0.0, 0.0));
}

// TotalBuildingLevels sums all nine records, 3 + 4 + 1 + 2 + 2 + 2 + 1 + 5 + 9 = 29, the second
// farm house and slot 12 included. The stat sums leave those two out: FarmStatA is 34, where slot
// 12 would add 2 + 5 * 1 = 7.
TEST_F(CertStarStatusTest, NeedValuesMeasureTheFarm) {
  // Sums by record: FarmStatB is 4 + 3 * 1 = 7 from the farm house and 6 + 2 * 2 = 10 from worker
  // housing; FoodProductionStat is 20 + 2 * 5 = 30; BarnSheepCapacity is 5 + 4 * 1 = 9.
  const Named cases = {
      {"BuildingsWithSpecialSkin", 2},  // skins 3 and 5, not 2
      {"OwnedBuildingSkins", 3},
      {"FarmHouseLevel", 3},
      {"TotalBuildingLevels", 29},
      {"FarmStatA", 16 + 3 + 7 + 1 + 3 + 4},  // kinds 1, 2, 3, 5 and extra slots 0 to 8
      {"FarmStatB", 7 + 10},
      {"FoodProductionStat", 30},
      {"BarnLevel", 4},
      {"BarnSheepCapacity", 9},
      {"OwnedSheepSkins", 2},
      {"NoSuchNeed", 0},
  };
  for (const auto& [need, value] : cases) EXPECT_EQ(farm->GetCertNeededStatValue(need), value) << need;

  // Without buildings nothing measures, the inventories included.
  data().saved_user_buildings_info->user_buildings_info.clear();
  for (const auto& [need, value] : cases) EXPECT_EQ(farm->GetCertNeededStatValue(need), 0) << need;
  // An absent record is a separate case from an empty list. The sheep skins are still loaded here,
  // so the 0 comes from the missing buildings alone.
  data().saved_user_buildings_info.reset();
  EXPECT_EQ(farm->GetCertNeededStatValue("OwnedSheepSkins"), 0);
}

// The level examined is the one at index stars, counting from 0. Negative counts read as 0, counts
// beyond the table are cut to its size, and at the top the last level is examined again. Needed
// counts are text: " 35 ", "4.0" and "1,000" read as 35, 4 and 1000.
TEST_F(CertStarStatusTest, StarStatusExaminesTheLevelAboveTheOwnedStars) {
  struct Case {
    const char* cert;
    int owned, stars;
    // hasNextStar says that a level is left, canBuyNextStar that the examined level has no unmet
    // need. They are independent: a certificate whose last level has no needs keeps canBuyNextStar
    // true at its top, so that flag alone does not mean a star is for sale. Without levels both
    // are false.
    bool hasNext, canBuy;
    // One unmet need blocks the star: at one star FarmStatA stands at 34 of 35, and BarnLevel at 4
    // of 4 does not make up for it.
    Flags met;
    Named needed, current;
    std::vector<std::string> price;
  } cases[] = {
      {"beautiful_farms_comitee_cert", 0, 0, true, true, {{"FarmHouseLevel", true}},  // 3 of 3 is met
       {{"FarmHouseLevel", 3}}, {{"FarmHouseLevel", 3}}, {"cash:100"}},
      {"beautiful_farms_comitee_cert", -2, 0, true, true, {{"FarmHouseLevel", true}},
       {{"FarmHouseLevel", 3}}, {{"FarmHouseLevel", 3}}, {"cash:100"}},
      {"beautiful_farms_comitee_cert", 1, 1, true, false, {{"FarmStatA", false}, {"BarnLevel", true}},
       {{"FarmStatA", 35}, {"BarnLevel", 4}}, {{"FarmStatA", 34}, {"BarnLevel", 4}}, {"cash:200", "gem:5"}},
      {"beautiful_farms_comitee_cert", 2, 2, true, false, {{"TotalBuildingLevels", false}},
       {{"TotalBuildingLevels", 1000}}, {{"TotalBuildingLevels", 29}}, {"cash:300"}},
      // At the top the last level's needs show, none to reach and nothing to pay.
      {"beautiful_farms_comitee_cert", 3, 3, false, false, {{"TotalBuildingLevels", false}}, {},
       {{"TotalBuildingLevels", 29}}, {}},
      // More stars than levels read as the top, never past the table.
      {"beautiful_farms_comitee_cert", 7, 3, false, false, {{"TotalBuildingLevels", false}}, {},
       {{"TotalBuildingLevels", 29}}, {}},
      // A level without needs can be bought; at its top there is nothing to buy.
      {"worker_rights_foundation_cert", 0, 0, true, true, {}, {}, {}, {"cash:50"}},
      {"worker_rights_foundation_cert", 1, 1, false, true, {}, {}, {}, {}},
      {"global_food_institute_cert", 4, 4, false, false, {}, {}, {}, {}},  // no levels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cert) + " owned " + std::to_string(c.owned));
    userStars() = {};
    // The entry found by name carries a member pointer to that certificate's star count, which
    // lets the cases name certificates by text. The result is dereferenced unchecked, so each case
    // needs a known name.
    userStars().*(FindCertificate(c.cert)->stars) = c.owned;
    const CertStarStatus s = farm->GetCertStarNeeds(c.cert);
    EXPECT_EQ(s.stars, c.stars);
    EXPECT_EQ(s.hasNextStar, c.hasNext);
    EXPECT_EQ(s.canBuyNextStar, c.canBuy);
    EXPECT_EQ(s.needMet, c.met);
    EXPECT_EQ(s.neededValues, c.needed);
    EXPECT_EQ(s.currentValues, c.current);
    std::vector<std::string> price;
    for (const auto& p : s.nextStarPrice) price.push_back(p.name + ":" + p.count);
    EXPECT_EQ(price, c.price);
  }
}

// Names match whole and by case: the name without its ending fails, and so does the one with a
// capital.
TEST_F(CertStarStatusTest, MissingRecordsAndUnknownNamesGiveAnEmptyStatus) {
  userStars().beautiful_farms_comitee_stars = 1;
  auto expectEmpty = [&](const std::string& cert) {
    const CertStarStatus s = farm->GetCertStarNeeds(cert);
    EXPECT_EQ(s.stars, 0);
    EXPECT_FALSE(s.hasNextStar || s.canBuyNextStar);
    EXPECT_TRUE(s.needMet.empty() && s.currentValues.empty() && s.nextStarPrice.empty());
  };
  for (const char* name : {"", "beautiful_farms_comitee", "Beautiful_farms_comitee_cert", "unknown_cert"}) {
    SCOPED_TRACE(name);
    expectEmpty(name);
  }
  // The two records are taken away one at a time with the other present, so each absence has to
  // give the empty status by itself.
  data().appUser.reset();
  expectEmpty("beautiful_farms_comitee_cert");
  data().appUser.emplace();
  data().farm_cert_stars_info.reset();
  expectEmpty("beautiful_farms_comitee_cert");
}

// Stars are added over the certificates, and one that has levels counts at most that many: 9 and 3
// stars make 3 + 3 = 6. The food certificate has no levels here and its stars count in full.
// Awards for levels from 1 up to the total are summed, so at 6 Decoration gives 2 + 1 + 4 + 10 =
// 17, while the entries for levels 0 and 31 stay out.
TEST_F(CertStarStatusTest, EarnedAwardsCountUpToTheStarTotal) {
  struct Case {
    int beautifulStars, foodStars;  // the first certificate has 3 levels, the food one none
    const char* type;
    // The secondary type has to match too: 7 finds one of the two skin awards at level 5, and 0
    // finds neither of them.
    int secondary, count;
  } cases[] = {
      {0, 0, "Decoration", 0, 0},       {1, 0, "Decoration", 0, 2},
      {3, 0, "Decoration", 0, 7},  // two awards on one point both count
      {3, 2, "Decoration", 0, 7},       {3, 2, "DecorationSkin", 7, 1},
      {3, 2, "DecorationSkin", 0, 0},   {3, 3, "Decoration", 0, 17},
      {9, 3, "Decoration", 0, 17},  // stars beyond the certificate's levels do not count
      {3, 3, "Road", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.beautifulStars) + "+" + std::to_string(c.foodStars) + " " + c.type);
    userStars() = {};
    userStars().beautiful_farms_comitee_stars = c.beautifulStars;
    userStars().global_food_institute_stars = c.foodStars;
    // The true asks for a fresh star count, needed because the stars change from case to case
    // while the script keeps the total of its last count.
    EXPECT_EQ(certStars->CountEarnedCertAwards(c.type, c.secondary, true), c.count);
  }
  // Without a recount the last total holds.
  EXPECT_EQ(certStars->lastCalculatedFarmCertStarCount, 6);
  // The last case left a total of 6. Wiping the stars does not touch it, so the first call still
  // earns 17, and the recount then brings the result down to 0.
  userStars() = {};
  EXPECT_EQ(certStars->CountEarnedCertAwards("Decoration", 0, false), 17);
  EXPECT_EQ(certStars->CountEarnedCertAwards("Decoration", 0, true), 0);
}

// A missing field takes its default, and both a missing and a null list read as empty, so code can
// loop over the lists without checking first.
TEST(CertRecordsTest, ShortRecordsReadWithDefaultsAndTheServerTableReadsWhole) {
  const auto user = eng::json::Read<UserCertStarsInfoResult>(Json::parse(R"({"global_food_institute_stars":2})"));
  EXPECT_EQ(user.global_food_institute_stars, 2);
  EXPECT_EQ(user.beautiful_farms_comitee_stars, 0);
  EXPECT_TRUE(user.opened_road_batches_blob.empty());
  // A saved app-user record from before the stars had fields still reads.
  const auto app = eng::json::Read<AppUserObject>(Json::parse(R"({"user_cert_stars_info":{}})"));
  EXPECT_EQ(app.user_cert_stars_info.unique_sheeps_contest_stars, 0);
  const auto call = eng::json::Read<GameGeneralCertStarLevelsInfo_Call>(
      Json::parse(R"({"farm_cert_stars_info":{"beautiful_farms_comitee_cert":{},"cert_rewards_for_levels":null}})"));
  EXPECT_TRUE(call.farm_cert_stars_info.beautiful_farms_comitee_cert.cert_star_levels.empty());
  EXPECT_TRUE(call.farm_cert_stars_info.cert_rewards_for_levels.empty());

  // The local server's table, read strictly as the client's record.
  const auto table = eng::json::Read<GameGeneralCertStarLevelsInfo>(server::FarmCertStarsTable());
  // The counter in the table and the constant have to be changed together.
  EXPECT_EQ(table.farm_cert_stars_info_version_counter, server::kFarmCertStarsTableVersion);
  // Goes through the certificate list by member pointer, so a certificate added there without
  // levels in the server's table fails here under its own name.
  for (const CertificateEntry& cert : kCertificates) {
    SCOPED_TRACE(cert.name);
    EXPECT_FALSE((table.*(cert.levels)).cert_star_levels.empty());
  }
  EXPECT_FALSE(table.cert_rewards_for_levels.empty());
}

}  // namespace
}  // namespace sheep

/*
 * Builds the certificate and league tables from short plans and works out which awards a farm's
 * stars have earned. The builders return a fresh table on each call, while the lookups share one
 * parsed copy of the certificate table that lasts as long as the program. Awards are not stored by
 * this code: they are summed each time from the farm's star total and the table's award list, so a
 * change to that list also changes what existing farms have earned.
 */
#include "server/farm_tables.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "protocol/farm.h"

namespace sheep::server {
namespace {

using eng::json::Json;
namespace farm = protocol::farm;

// Six plans of five stars make 30, the last level in Awards. That loop has its own 30, so change
// both together.
constexpr int kStarLevelsPerCertificate = 5;

// A need or a price that grows by `step` with every star: level i asks base + step * i.
struct Ladder {
  const char* name;
  long long base;
  long long step;
};

// A star has needs, which are stats to reach, and a price, which is currency to pay. Both climb as
// ladders.
struct CertificatePlan {
  const char* key;
  std::vector<Ladder> needs;
  std::vector<Ladder> price;
};

// The level counts from 0 and the counts go out as text. Cash with base 2000 and step 3000 gives
// "2000", "5000", "8000", "11000" and "14000".
Json Entries(const std::vector<Ladder>& ladders, int level) {
  Json out = Json::array();
  for (const Ladder& l : ladders)
    out.push_back({{"name", l.name}, {"count", std::to_string(l.base + l.step * level)}});
  return out;
}

Json Certificate(const CertificatePlan& plan) {
  Json levels = Json::array();
  for (int i = 0; i < kStarLevelsPerCertificate; ++i)
    levels.push_back({{"needed_stats", Entries(plan.needs, i)}, {"star_claim_price_currency", Entries(plan.price, i)}});
  return {{"cert_star_levels", std::move(levels)}};
}

// The needs must stay within what the building plans in farm_routes.cpp can give. The fifth sheep
// capacity need is 6 + 4 * 4 = 22, which the barn (4 plus 1 per level) reaches at level 18 of 20.
const std::vector<CertificatePlan>& Plans() {
  static const std::vector<CertificatePlan> plans = {
      {farm::kCertBeautifulFarmsComitee,
       {{farm::kNeedBuildingsWithSpecialSkin, 1, 1}, {farm::kNeedFarmStatA, 40, 60}},
       {{"cash", 2000, 3000}, {"wooden_plank", 5, 5}}},
      {farm::kCertGlobalSheepsFoundation,
       {{farm::kNeedBarnLevel, 2, 2}, {farm::kNeedBarnSheepCapacity, 6, 4}, {farm::kNeedOwnedSheepSkins, 1, 2}},
       {{"cash", 1500, 2500}}},
      {farm::kCertWorkerRightsFoundation,
       {{farm::kNeedFarmHouseLevel, 2, 2}, {farm::kNeedFarmStatB, 20, 25}},
       {{"cash", 1500, 2500}, {"simple_screw", 5, 5}}},
      {farm::kCertGlobalFoodInstitute,
       {{farm::kNeedFoodProductionStat, 30, 40}, {farm::kNeedTotalBuildingLevels, 8, 8}},
       {{"cash", 2500, 3000}}},
      {farm::kCertSheepEducationFund,
       {{farm::kNeedTotalBuildingLevels, 10, 10}, {farm::kNeedOwnedBuildingSkins, 1, 1}},
       {{"cash", 3000, 3500}, {"light_bulb", 1, 1}}},
      {farm::kCertUniqueSheepsContest,
       {{farm::kNeedOwnedSheepSkins, 2, 2}, {farm::kNeedBuildingsWithSpecialSkin, 1, 1}},
       {{"cash", 2000, 3000}, {"gem", 10, 10}}},
  };
  return plans;
}

// The secondary type stays 0 except for decoration skins, where it tells one skin's award from
// another's. EarnedCertAwards compares it exactly.
Json Award(int forLevel, const char* type, int count, int secondary = 0, const char* title = "",
           const char* titleKey = "") {
  return {{"for_level", forLevel},      {"award_type", type}, {"award_count", count},
          {"secondary_type", secondary}, {"custom_title", title}, {"custom_title_localization_key", titleKey}};
}

// One award on each of the star map's 30 points.
Json Awards() {
  Json awards = Json::array();
  for (int level = 1; level <= 30; ++level) {
    // The named levels must be tested before the odd and even rule: 7, 17 and 27 would otherwise
    // become road batches, and 4, 10 or 12 plain decorations.
    if (level == 4 || level == 14 || level == 24) {
      awards.push_back(Award(level, farm::kAwardGemMine, 1));
    } else if (level == 7 || level == 17 || level == 27) {
      awards.push_back(Award(level, farm::kAwardTollBooth, 1));
    } else if (level == 10 || level == 20 || level == 30) {
      awards.push_back(Award(level, farm::kAwardHotel, 1));
    } else if (level == 12) {
      awards.push_back(Award(level, farm::kAwardDecorationSkin, 1, 7, "Golden Fence", "decoration_skin_golden_fence"));
    } else if (level == 22) {
      awards.push_back(Award(level, farm::kAwardDecorationSkin, 1, 8, "Flower Arch", "decoration_skin_flower_arch"));
    } else if (level % 2 == 1) {
      // Reached by 12 levels, the 15 odd ones less 7, 17 and 27, so all 30 stars earn 24 road
      // batches.
      awards.push_back(Award(level, farm::kAwardRoadBatch, 2));
    } else {
      // Left for levels 2, 6, 8, 16, 18, 26 and 28, so a farm can earn at most 21 decorations.
      awards.push_back(Award(level, farm::kAwardDecoration, 3));
    }
  }
  return awards;
}

int WholeField(const nlohmann::json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_number_integer() ? it->get<int>() : 0;
}

}  // namespace

// The table is written out as text and parsed once to get a plain nlohmann value. It is static, so
// pointers into it, such as those CertStarLevels returns, stay good.
const nlohmann::json& CertStarsTable() {
  static const nlohmann::json table = nlohmann::json::parse(FarmCertStarsTable().dump());
  return table;
}

const char* CertStarsFieldOf(std::string_view cert) {
  for (const CertStarsField& f : kCertStarsFields)
    if (cert == f.cert) return f.stars;
  return nullptr;
}

const nlohmann::json* CertStarLevels(std::string_view cert) {
  // The table also has the version and the award list as top-level keys. Only names listed in
  // kCertStarsFields get past this check.
  if (!CertStarsFieldOf(cert)) return nullptr;
  auto found = CertStarsTable().find(cert);
  if (found == CertStarsTable().end() || !found->is_object()) return nullptr;
  auto levels = found->find("cert_star_levels");
  return levels != found->end() && levels->is_array() ? &*levels : nullptr;
}

// Adds up only the fields listed in kCertStarsFields; other keys in the stars object don't count.
// A farm without stars gives 0.
int CertStarTotal(const nlohmann::json& farm) {
  if (!farm.is_object()) return 0;
  auto stars = farm.find(kCertStarsKey);
  if (stars == farm.end() || !stars->is_object()) return 0;
  int total = 0;
  for (const CertStarsField& f : kCertStarsFields) total += WholeField(*stars, f.stars);
  return total;
}

// Sums the counts of matching awards at every level up to the star total. With 8 stars,
// kAwardDecoration and secondary type 0, levels 2, 6 and 8 match and the result is 9. At 5 stars
// only level 2 matches, giving 3.
int EarnedCertAwards(const nlohmann::json& farm, std::string_view awardType, int secondaryType) {
  auto awards = CertStarsTable().find("cert_rewards_for_levels");
  if (awards == CertStarsTable().end() || !awards->is_array()) return 0;
  const int total = CertStarTotal(farm);
  int sum = 0;
  for (const nlohmann::json& award : *awards) {
    if (!award.is_object()) continue;
    const int level = WholeField(award, "for_level");
    if (level >= 1 && level <= total && award.value("award_type", std::string()) == awardType &&
        WholeField(award, "secondary_type") == secondaryType)
      sum += WholeField(award, "award_count");
  }
  return sum;
}

Json FarmCertStarsTable() {
  Json table = {{"farm_cert_stars_info_version_counter", kFarmCertStarsTableVersion}};
  for (const CertificatePlan& plan : Plans()) table[plan.key] = Certificate(plan);
  table["cert_rewards_for_levels"] = Awards();
  return table;
}

// 25 leagues: eight groups of three tiers, then the single master league. Each
// first reach pays gems (and cash from Gold on); the least score of a game
// that earns league points rises per league and per game type.
Json GameTypeLeaguesTable() {
  struct Group {
    const char* name;
    const char* abbreviation;
    // A group with one tier is named without a tier number.
    int tiers;
  };
  static const Group groups[] = {{"Iron", "I", 3},     {"Bronze", "B", 3},  {"Silver", "S", 3},
                                 {"Gold", "G", 3},     {"Platinum", "P", 3}, {"Diamond", "D", 3},
                                 {"Emerald", "E", 3},  {"Legendary", "L", 3}, {"Master League", "M", 1}};
  // Count, Jump, SheepRush, TimeItRight, HowMany: the least score of Iron 1 and its rise per league.
  static const int limitBase[] = {5, 10, 20, 3, 2};
  // Both arrays are indexed by game type and must keep the same length and order.
  static const int limitStep[] = {2, 4, 8, 1, 1};
  Json leagues = Json::array();
  std::vector<std::pair<int, int>> pairs;
  for (int g = 0; g < static_cast<int>(std::size(groups)); ++g) {
    for (int t = 1; t <= groups[g].tiers; ++t) {
      // The league's place in the whole list, from 0 to 24. It is read before this league joins
      // pairs, so it has to come ahead of the emplace_back below.
      const int index = static_cast<int>(pairs.size());
      const bool single = groups[g].tiers == 1;
      Json awards = Json::array({{{"name", "gem"}, {"count", std::to_string(5 + 5 * index)}}});
      // Gold 1 is index 9 and pays 5 + 5 * 9 = 50 gems and 1000 * 10 = 10000 cash. The last
      // league, index 24, pays 125 gems and 25000 cash.
      if (g >= 3) awards.push_back({{"name", "cash"}, {"count", std::to_string(1000 * (index + 1))}});
      leagues.push_back({{"name", single ? std::string(groups[g].name) : groups[g].name + (" " + std::to_string(t))},
                         {"abbreviation", single ? std::string(groups[g].abbreviation)
                                                 : groups[g].abbreviation + std::to_string(t)},
                         {"rank_group", g + 1},
                         {"inner_tier", t},
                         {"reach_award_currency_array", std::move(awards)}});
      pairs.emplace_back(g + 1, t);
    }
  }
  Json limits = Json::array();
  for (int type = 0; type < static_cast<int>(std::size(limitBase)); ++type) {
    Json entries = Json::array();
    // Walks the leagues in the order the loop above stored them, so i equals the league's index
    // there.
    for (size_t i = 0; i < pairs.size(); ++i) {
      // Game type 2 asks 20 in the first league and 20 + 8 * 9 = 92 in Gold 1, where the upper
      // score is 92 * 4 = 368.
      const int least = limitBase[type] + limitStep[type] * static_cast<int>(i);
      entries.push_back({{"for_rank_group", pairs[i].first},
                         {"for_inner_tier", pairs[i].second},
                         {"min_required_score", least},
                         {"max_score_for_legaue_point", least * 4}});
    }
    limits.push_back({{"game_type", type}, {"limits", std::move(entries)}});
  }
  return {{"game_type_leagues_info_version_counter", kGameTypeLeaguesTableVersion},
          {"all_leagues_info", std::move(leagues)},
          {"game_type_limits", std::move(limits)}};
}

}  // namespace sheep::server

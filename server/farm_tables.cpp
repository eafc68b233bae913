#include "server/farm_tables.h"

#include <string>
#include <vector>

#include "protocol/farm.h"

namespace sheep::server {
namespace {

using eng::json::Json;
namespace farm = protocol::farm;

constexpr int kStarLevelsPerCertificate = 5;

// A need or a price that grows by `step` with every star: level i asks base + step * i.
struct Ladder {
  const char* name;
  long long base;
  long long step;
};

struct CertificatePlan {
  const char* key;
  std::vector<Ladder> needs;
  std::vector<Ladder> price;
};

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

Json Award(int forLevel, const char* type, int count, int secondary = 0, const char* title = "",
           const char* titleKey = "") {
  return {{"for_level", forLevel},      {"award_type", type}, {"award_count", count},
          {"secondary_type", secondary}, {"custom_title", title}, {"custom_title_localization_key", titleKey}};
}

// One award on each of the star map's 30 points.
Json Awards() {
  Json awards = Json::array();
  for (int level = 1; level <= 30; ++level) {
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
      awards.push_back(Award(level, farm::kAwardRoadBatch, 2));
    } else {
      awards.push_back(Award(level, farm::kAwardDecoration, 3));
    }
  }
  return awards;
}

}  // namespace

Json FarmCertStarsTable() {
  Json table = {{"farm_cert_stars_info_version_counter", kFarmCertStarsTableVersion}};
  for (const CertificatePlan& plan : Plans()) table[plan.key] = Certificate(plan);
  table["cert_rewards_for_levels"] = Awards();
  return table;
}

// Leagues come later: an empty table that reads as one with no leagues.
Json GameTypeLeaguesTable() {
  return {{"game_type_leagues_info_version_counter", kGameTypeLeaguesTableVersion},
          {"all_leagues_info", Json::array()},
          {"game_type_limits", Json::array()}};
}

}  // namespace sheep::server

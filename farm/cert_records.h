#pragma once
// Certificate records: the general star-level table the server sends, the
// user's star counts, the awards on the star map, and the star status the
// farm computes from them. Missing members keep their defaults; a missing
// list reads as an empty one.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/json_fields.h"
#include "protocol/farm.h"

namespace sheep {

// A need (name: need name, count: value to reach) or a price (name: currency
// key, count: amount). The count is number text from the server.
struct GameGeneralCertStarLevelsInfo_Cert_StarLevel_Currency {
  std::string name;
  std::string count;
};
ENG_JSON_FIELDS(GameGeneralCertStarLevelsInfo_Cert_StarLevel_Currency, name, count)

struct GameGeneralCertStarLevelsInfo_Cert_StarLevel {
  std::vector<GameGeneralCertStarLevelsInfo_Cert_StarLevel_Currency> needed_stats;
  std::vector<GameGeneralCertStarLevelsInfo_Cert_StarLevel_Currency> star_claim_price_currency;
};
ENG_JSON_FIELDS(GameGeneralCertStarLevelsInfo_Cert_StarLevel, needed_stats, star_claim_price_currency)

// Level i gives the certificate's star i + 1.
struct GameGeneralCertStarLevelsInfo_Cert {
  std::vector<GameGeneralCertStarLevelsInfo_Cert_StarLevel> cert_star_levels;
};
ENG_JSON_FIELDS(GameGeneralCertStarLevelsInfo_Cert, cert_star_levels)

// One award on the star map, earned at a total star count of for_level.
struct FarmCertStarAward {
  int for_level = 0;
  std::string award_type;
  int award_count = 0;
  int secondary_type = 0;  // the decoration skin id of a skin award
  std::string custom_title;
  std::string custom_title_localization_key;

  FarmCertStarAward() = default;
  FarmCertStarAward(std::string award_type, int award_count, int secondary_type, std::string custom_title,
                    std::string custom_title_localization_key)
      : award_type(std::move(award_type)),
        award_count(award_count),
        secondary_type(secondary_type),
        custom_title(std::move(custom_title)),
        custom_title_localization_key(std::move(custom_title_localization_key)) {}
};
ENG_JSON_FIELDS(FarmCertStarAward, for_level, award_type, award_count, secondary_type, custom_title,
                custom_title_localization_key)

struct GameGeneralCertStarLevelsInfo {
  int farm_cert_stars_info_version_counter = 0;
  GameGeneralCertStarLevelsInfo_Cert beautiful_farms_comitee_cert;
  GameGeneralCertStarLevelsInfo_Cert global_sheeps_foundation_cert;
  GameGeneralCertStarLevelsInfo_Cert worker_rights_foundation_cert;
  GameGeneralCertStarLevelsInfo_Cert global_food_institute_cert;
  GameGeneralCertStarLevelsInfo_Cert sheep_education_fund_certificate;
  GameGeneralCertStarLevelsInfo_Cert unique_sheeps_contest_cert;
  std::vector<FarmCertStarAward> cert_rewards_for_levels;
};
ENG_JSON_FIELDS(GameGeneralCertStarLevelsInfo, farm_cert_stars_info_version_counter, beautiful_farms_comitee_cert,
                global_sheeps_foundation_cert, worker_rights_foundation_cert, global_food_institute_cert,
                sheep_education_fund_certificate, unique_sheeps_contest_cert, cert_rewards_for_levels)

// The general tables answer, read once more for the certificate table.
struct GameGeneralCertStarLevelsInfo_Call {
  GameGeneralCertStarLevelsInfo farm_cert_stars_info;
};
ENG_JSON_FIELDS(GameGeneralCertStarLevelsInfo_Call, farm_cert_stars_info)

// The user's stars per certificate, and which road batches are built.
struct UserCertStarsInfoResult {
  int beautiful_farms_comitee_stars = 0;
  int global_sheeps_foundation_stars = 0;
  int worker_rights_foundation_stars = 0;
  int global_food_institute_stars = 0;
  int sheep_education_fund_stars = 0;
  int unique_sheeps_contest_stars = 0;
  std::vector<bool> opened_road_batches_blob;
};
ENG_JSON_FIELDS(UserCertStarsInfoResult, beautiful_farms_comitee_stars, global_sheeps_foundation_stars,
                worker_rights_foundation_stars, global_food_institute_stars, sheep_education_fund_stars,
                unique_sheeps_contest_stars, opened_road_batches_blob)

// The six certificates in their fixed order: the name that identifies one,
// where its levels are in the table and where the user's stars are.
struct CertificateEntry {
  const char* name;
  GameGeneralCertStarLevelsInfo_Cert GameGeneralCertStarLevelsInfo::*levels;
  int UserCertStarsInfoResult::*stars;
};
inline constexpr std::array<CertificateEntry, 6> kCertificates{{
    {protocol::farm::kCertBeautifulFarmsComitee, &GameGeneralCertStarLevelsInfo::beautiful_farms_comitee_cert,
     &UserCertStarsInfoResult::beautiful_farms_comitee_stars},
    {protocol::farm::kCertGlobalSheepsFoundation, &GameGeneralCertStarLevelsInfo::global_sheeps_foundation_cert,
     &UserCertStarsInfoResult::global_sheeps_foundation_stars},
    {protocol::farm::kCertWorkerRightsFoundation, &GameGeneralCertStarLevelsInfo::worker_rights_foundation_cert,
     &UserCertStarsInfoResult::worker_rights_foundation_stars},
    {protocol::farm::kCertGlobalFoodInstitute, &GameGeneralCertStarLevelsInfo::global_food_institute_cert,
     &UserCertStarsInfoResult::global_food_institute_stars},
    {protocol::farm::kCertSheepEducationFund, &GameGeneralCertStarLevelsInfo::sheep_education_fund_certificate,
     &UserCertStarsInfoResult::sheep_education_fund_stars},
    {protocol::farm::kCertUniqueSheepsContest, &GameGeneralCertStarLevelsInfo::unique_sheeps_contest_cert,
     &UserCertStarsInfoResult::unique_sheeps_contest_stars},
}};
// The entry of that name; null for a name that is none of the six.
const CertificateEntry* FindCertificate(const std::string& name);

// Where one certificate stands for the user. A star can be bought exactly
// when hasNextStar and canBuyNextStar are both true.
struct CertStarStatus {
  int stars = 0;                // the user's stars, read within 0 and the certificate's levels
  bool canBuyNextStar = false;  // no need of the examined level is unmet
  bool hasNextStar = false;     // a level above `stars` exists
  // By need name, in the level's order of needs.
  std::vector<std::pair<std::string, bool>> needMet;
  std::vector<std::pair<std::string, double>> neededValues;
  std::vector<std::pair<std::string, double>> currentValues;
  std::vector<GameGeneralCertStarLevelsInfo_Cert_StarLevel_Currency> nextStarPrice;
};

}  // namespace sheep

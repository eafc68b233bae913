#pragma once
// The general tables the farm reads with the building level table: the
// certificate star levels and the game-type leagues. The general-tables answer
// carries each under its own key, as these functions give them.
// Every route that reads a certificate reads it here: the stars a farm record
// holds, their total and the awards that total has earned.
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/base/json_fields.h"
#include "protocol/farm.h"

namespace sheep::server {

// The versions the tables below carry; the app-user record names the same
// ones, so a client that holds them fetches no more.
inline constexpr int kFarmCertStarsTableVersion = 1;
inline constexpr int kGameTypeLeaguesTableVersion = 1;

// The six certificates, each with its star levels (what a level needs and what
// its star costs), and the awards along the star map.
eng::json::Json FarmCertStarsTable();
// The leagues of each game type.
eng::json::Json GameTypeLeaguesTable();

// FarmCertStarsTable as the routes read it, made once.
const nlohmann::json& CertStarsTable();

// Where a farm record keeps its stars: one field per certificate under kCertStarsKey.
inline constexpr const char* kCertStarsKey = "user_cert_stars_info";
struct CertStarsField {
  const char* cert;   // the certificate's name
  const char* stars;  // its field in kCertStarsKey
};
inline constexpr CertStarsField kCertStarsFields[] = {
    {protocol::farm::kCertBeautifulFarmsComitee, "beautiful_farms_comitee_stars"},
    {protocol::farm::kCertGlobalSheepsFoundation, "global_sheeps_foundation_stars"},
    {protocol::farm::kCertWorkerRightsFoundation, "worker_rights_foundation_stars"},
    {protocol::farm::kCertGlobalFoodInstitute, "global_food_institute_stars"},
    {protocol::farm::kCertSheepEducationFund, "sheep_education_fund_stars"},
    {protocol::farm::kCertUniqueSheepsContest, "unique_sheeps_contest_stars"},
};
// The stars field of a certificate name; none for any other text.
const char* CertStarsFieldOf(std::string_view cert);
// The star levels of a certificate name; none for any other text.
const nlohmann::json* CertStarLevels(std::string_view cert);

// The stars a farm record holds over the six certificates; a field that is
// not a whole number counts none.
int CertStarTotal(const nlohmann::json& farm);
// What the awards of that type and secondary type give over the star map's
// points up to the farm's star total, as the clients count them.
int EarnedCertAwards(const nlohmann::json& farm, std::string_view awardType, int secondaryType = 0);

}  // namespace sheep::server

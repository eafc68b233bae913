#pragma once
// The farm's calls to the application server (signed in). The building calls
// send the kind and the slot as decimal text under the same two keys.
#include "protocol/common.h"

namespace protocol::farm {

inline constexpr const char* kFieldBuildingType = "building_type";
inline constexpr const char* kFieldBuildingSlotIndex = "building_slot_index";

// ---- buildings, general tables and building skins: fetches ----------------------
// Empty forms; the caller is the verified token's user.
// The caller's buildings (UserBuildingsInfoResult).
inline constexpr const char* kUserBuildingsInfoPath = "/farm/buildings";
// The general tables: building_level_info, farm_cert_stars_info and
// game_type_leagues_info, each carrying its version counter.
inline constexpr const char* kGeneralBuildingLevelInfoPath = "/farm/general_tables";
// The caller's building skins (UserBuildingSkinsInventoryResult).
inline constexpr const char* kUserBuildingSkinsInventoryPath = "/farm/building_skins";
// Building stat names of the level table besides the four that certificates
// also need (FarmStatA, FarmStatB, FoodProductionStat, BarnSheepCapacity).
inline constexpr const char* kStatFarmStatC = "FarmStatC";
inline constexpr const char* kStatExtraBuildingSlots = "ExtraBuildingSlots";
inline constexpr const char* kStatGemMineRevenuePerDay = "GemMineRevenuePerDay";
inline constexpr const char* kStatGemMineRevenueCapacity = "GemMineRevenueCapacity";
inline constexpr const char* kStatTollBoothRevenuePerDay = "TollBoothRevenuePerDay";
inline constexpr const char* kStatTollBoothRevenueCapacity = "TollBoothRevenueCapacity";
inline constexpr const char* kStatHotelRevenuePerDay = "HotelRevenuePerDay";
inline constexpr const char* kStatHotelRevenueCapacity = "HotelRevenueCapacity";
// ---- end of the fetches ----------------------------------------------------------

// ---- jumping area: fence skin and prop levels ------------------------------------
// The building skin change; the fence is the jumping area's slot 1 and takes
// a fence decoration skin the caller owns, or the default fence. Answer:
// BuyUpgradeBuildingCall_Result with the new buildings_state_save_counter.
inline constexpr const char* kBuildingSkinChangePath = "/farm/buildings/skin";
inline constexpr const char* kFieldBuildingSkinId = "building_skin_id";
inline constexpr const char* kJumpingAreaBuildingType = "11";
inline constexpr const char* kJumpingAreaFenceSlotIndex = "1";
inline constexpr int kDefaultFenceSkinId = 2;
// The automatic prop levels: a JSON array of exactly four whole numbers 0..4
// (bushes, rocks, big bushes, trees).
inline constexpr const char* kJumpingAreaPropLevelsPath = "/farm/jumping_area/prop_levels";
inline constexpr const char* kFieldJumpingAreaPropLevels = "jumping_area_auto_prop_levels";
inline constexpr int kJumpingAreaPropKinds = 4;
inline constexpr int kJumpingAreaMaxPropLevel = 4;
// Refusals.
inline constexpr const char* kCodeNotAJumpingAreaFence = "not_a_jumping_area_fence";
inline constexpr const char* kCodeFenceSkinNotOwned = "fence_skin_not_owned";
inline constexpr const char* kCodeNoFenceRecord = "no_jumping_area_fence";
inline constexpr const char* kCodeInvalidPropLevels = "invalid_prop_levels";
// ---- end of the jumping area ------------------------------------------------------

// ---- certificates: names, needs and awards ---------------------------------------
// A certificate's name is its key in the star-level table; the star purchase
// sends it. Names, need names and award types are compared as exact text.
inline constexpr const char* kCertBeautifulFarmsComitee = "beautiful_farms_comitee_cert";
inline constexpr const char* kCertGlobalSheepsFoundation = "global_sheeps_foundation_cert";
inline constexpr const char* kCertWorkerRightsFoundation = "worker_rights_foundation_cert";
inline constexpr const char* kCertGlobalFoodInstitute = "global_food_institute_cert";
inline constexpr const char* kCertSheepEducationFund = "sheep_education_fund_certificate";
inline constexpr const char* kCertUniqueSheepsContest = "unique_sheeps_contest_cert";

// What a star level may need. The four stat needs are also stat names of the
// building level table, read there under the same text.
inline constexpr const char* kNeedBuildingsWithSpecialSkin = "BuildingsWithSpecialSkin";
inline constexpr const char* kNeedOwnedBuildingSkins = "OwnedBuildingSkins";
inline constexpr const char* kNeedFarmHouseLevel = "FarmHouseLevel";
inline constexpr const char* kNeedTotalBuildingLevels = "TotalBuildingLevels";
inline constexpr const char* kNeedFarmStatA = "FarmStatA";
inline constexpr const char* kNeedFarmStatB = "FarmStatB";
inline constexpr const char* kNeedFoodProductionStat = "FoodProductionStat";
inline constexpr const char* kNeedBarnLevel = "BarnLevel";
inline constexpr const char* kNeedBarnSheepCapacity = "BarnSheepCapacity";
inline constexpr const char* kNeedOwnedSheepSkins = "OwnedSheepSkins";

// What an award on the star map gives.
inline constexpr const char* kAwardDecoration = "Decoration";
inline constexpr const char* kAwardRoadBatch = "RoadBatch";
inline constexpr const char* kAwardGemMine = "GemMine";
inline constexpr const char* kAwardTollBooth = "TollBooth";
inline constexpr const char* kAwardHotel = "Hotel";
inline constexpr const char* kAwardDecorationSkin = "DecorationSkin";
// ---- end of the certificates -----------------------------------------------------

}  // namespace protocol::farm

#pragma once
// Farm, building, decoration and certificate records that the player data and
// the app-user record hold. Field names are the JSON keys; missing members
// keep the defaults below, so older saves and short answers still read.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/base/json_fields.h"
#include "farm/cert_records.h"  // the certificate records

namespace sheep {

// ---- Buildings, the level table and the building skins ----

// Building kinds (building_type).
namespace building_kind {
inline constexpr int FarmHouse = 1;
inline constexpr int Barn = 2;
inline constexpr int Veterinary = 3;
inline constexpr int WorkerHousing = 4;
inline constexpr int FoodProduction = 5;
inline constexpr int ExtraBuilding = 6;  // slot: the index of its tile
inline constexpr int FarmObject = 7;     // not a building: the objects that carry top icons
inline constexpr int GemMine = 8;
inline constexpr int TollBooth = 9;
inline constexpr int Hotel = 10;
inline constexpr int JumpingArea = 11;  // slot 0 the area, slot 1 its fence
}  // namespace building_kind

// The farm writes every date field in this form; the server and
// ParseServerDateTime read it back.
inline std::string FarmDateTimeText(const eng::DateTime& t) { return t.ToIso8601(); }

struct UserBuildingsInfoResult_UserBuildingInfoObject {
  int building_type = 0;
  int building_slot_index = 0;
  int building_skin_id = 0;
  int level = 0;  // 0: not built yet
  std::string construction_start_time;  // server date-time
  std::string construction_end_time;    // server date-time
  bool in_construction = false;         // building or upgrading to level + 1
};
ENG_JSON_FIELDS(UserBuildingsInfoResult_UserBuildingInfoObject, building_type, building_slot_index,
                building_skin_id, level, construction_start_time, construction_end_time, in_construction)

struct UserBuildingsInfoResult {
  std::vector<UserBuildingsInfoResult_UserBuildingInfoObject> user_buildings_info;
  int buildings_state_save_counter = 0;
  // The level table's version this copy was last matched with.
  int general_building_level_info_version_counter = 0;

  // The first record of that kind and slot, in list order; none when absent.
  UserBuildingsInfoResult_UserBuildingInfoObject* FindBuilding(int building_type, int building_slot_index) {
    auto it = std::find_if(user_buildings_info.begin(), user_buildings_info.end(), [&](const auto& b) {
      return b.building_type == building_type && b.building_slot_index == building_slot_index;
    });
    return it == user_buildings_info.end() ? nullptr : &*it;
  }
  const UserBuildingsInfoResult_UserBuildingInfoObject* FindBuilding(int building_type,
                                                                     int building_slot_index) const {
    return const_cast<UserBuildingsInfoResult*>(this)->FindBuilding(building_type, building_slot_index);
  }
  // The level of the first farm house record; 0 without one.
  int FarmHouseLevel() const {
    for (const auto& b : user_buildings_info)
      if (b.building_type == building_kind::FarmHouse) return b.level;
    return 0;
  }
};
ENG_JSON_FIELDS(UserBuildingsInfoResult, user_buildings_info, buildings_state_save_counter,
                general_building_level_info_version_counter)

struct GameGeneralBuildingLevelInfo_BuildingLevelInfo_Currency {
  std::string name;  // a currency key
  double count = 0;
};
ENG_JSON_FIELDS(GameGeneralBuildingLevelInfo_BuildingLevelInfo_Currency, name, count)

struct GameGeneralBuildingLevelInfo_BuildingLevelInfo_Stat {
  std::string name;  // the stat name, e.g. ExtraBuildingSlots
  double power = 0;
};
ENG_JSON_FIELDS(GameGeneralBuildingLevelInfo_BuildingLevelInfo_Stat, name, power)

// The levels after the previous range's to_level, up to this to_level.
struct GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building_Construction {
  using Currencies = std::vector<GameGeneralBuildingLevelInfo_BuildingLevelInfo_Currency>;
  int to_level = 0;
  int base_construction_time_seconds = 0;
  int increment_construction_time_seconds = 0;
  int min_farm_house_level_needed = 0;  // 0: no condition
  Currencies base_upgrade_currency;
  Currencies increment_upgrade_currency;
  Currencies last_upgrade_currency;
};
ENG_JSON_FIELDS(GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building_Construction, to_level,
                base_construction_time_seconds, increment_construction_time_seconds, min_farm_house_level_needed,
                base_upgrade_currency, increment_upgrade_currency, last_upgrade_currency)

struct GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building_Stats {
  using Stats = std::vector<GameGeneralBuildingLevelInfo_BuildingLevelInfo_Stat>;
  int to_level = 0;
  Stats base_stats;
  Stats increment_stats;
};
ENG_JSON_FIELDS(GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building_Stats, to_level, base_stats,
                increment_stats)

// Both lists ordered by rising to_level.
struct GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building {
  std::vector<GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building_Construction> construction_levels_info;
  std::vector<GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building_Stats> building_stats;
};
ENG_JSON_FIELDS(GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building, construction_levels_info,
                building_stats)

struct GameGeneralBuildingLevelInfo_BuildingLevelInfo {
  using Building = GameGeneralBuildingLevelInfo_BuildingLevelInfo_Building;
  int building_level_info_version_counter = 0;
  Building farm_house, barn, veterinary, worker_housing, food_production, extra_building, gem_mine, toll_booth,
      hotel;

  // The table of an upgradable kind; none for any other kind.
  const Building* ForBuildingType(int building_type) const {
    return const_cast<GameGeneralBuildingLevelInfo_BuildingLevelInfo*>(this)->ForBuildingType(building_type);
  }
  Building* ForBuildingType(int building_type) {
    switch (building_type) {
      case building_kind::FarmHouse: return &farm_house;
      case building_kind::Barn: return &barn;
      case building_kind::Veterinary: return &veterinary;
      case building_kind::WorkerHousing: return &worker_housing;
      case building_kind::FoodProduction: return &food_production;
      case building_kind::ExtraBuilding: return &extra_building;
      case building_kind::GemMine: return &gem_mine;
      case building_kind::TollBooth: return &toll_booth;
      case building_kind::Hotel: return &hotel;
      default: return nullptr;
    }
  }
};
ENG_JSON_FIELDS(GameGeneralBuildingLevelInfo_BuildingLevelInfo, building_level_info_version_counter, farm_house,
                barn, veterinary, worker_housing, food_production, extra_building, gem_mine, toll_booth, hotel)

struct GameGeneralBuildingLevelInfo {
  GameGeneralBuildingLevelInfo_BuildingLevelInfo building_level_info;
};
ENG_JSON_FIELDS(GameGeneralBuildingLevelInfo, building_level_info)

// The answer of the farm's building calls.
struct BuyUpgradeBuildingCall_Result {
  int buildings_state_save_counter = 0;
  UserBuildingsInfoResult_UserBuildingInfoObject updated_building_info;  // the server's copy; not read
};
ENG_JSON_FIELDS(BuyUpgradeBuildingCall_Result, buildings_state_save_counter, updated_building_info)

struct UserBuildingSkinsInventoryResult_BuildingSkin {
  int building_type = 0;
  int building_skin_id = 0;
  std::string purchase_time;  // server date-time
  std::string header_text;    // the skin's display name
  std::string header_text_localization_key;

  UserBuildingSkinsInventoryResult_BuildingSkin() = default;
  UserBuildingSkinsInventoryResult_BuildingSkin(int building_type_, int building_skin_id_, std::string purchase_time_,
                                                std::string header_text_, std::string header_text_localization_key_)
      : building_type(building_type_),
        building_skin_id(building_skin_id_),
        purchase_time(std::move(purchase_time_)),
        header_text(std::move(header_text_)),
        header_text_localization_key(std::move(header_text_localization_key_)) {}
};
ENG_JSON_FIELDS(UserBuildingSkinsInventoryResult_BuildingSkin, building_type, building_skin_id, purchase_time,
                header_text, header_text_localization_key)

struct UserBuildingSkinsInventoryResult {
  std::vector<UserBuildingSkinsInventoryResult_BuildingSkin> user_building_skins_inventory_info;
  int buildings_inventory_save_counter = 0;
};
ENG_JSON_FIELDS(UserBuildingSkinsInventoryResult, user_building_skins_inventory_info,
                buildings_inventory_save_counter)

// The jumping area's automatic prop levels (bushes, rocks, big bushes, trees)
// from the app-user record's blob: entries the server left out count as 3,
// entries past the fourth are ignored, each level is kept within 0..4.
inline constexpr int kJumpingAreaPropKinds = 4;
inline constexpr int kJumpingAreaDefaultPropLevel = 3;
inline constexpr int kJumpingAreaMaxPropLevel = 4;
inline std::array<int, kJumpingAreaPropKinds> ReadJumpingAreaAutoPropLevels(const std::vector<int>& blob) {
  std::array<int, kJumpingAreaPropKinds> levels;
  levels.fill(kJumpingAreaDefaultPropLevel);
  for (size_t i = 0; i < levels.size() && i < blob.size(); ++i)
    levels[i] = std::clamp(blob[i], 0, kJumpingAreaMaxPropLevel);
  return levels;
}

// ---- Decorations: owned skins and the placed decorations ----

// decoration_type 0: a farm decoration; 1: a fence of the jumping area.
inline constexpr int kFarmDecorationType = 0;
struct UserDecorationSkinsInventoryResult_DecorationSkin {
  int decoration_skin_id = 0;
  int decoration_type = 0;
  std::string purchase_time;  // server date-time
  std::string header_text;
  std::string header_text_localization_key;

  UserDecorationSkinsInventoryResult_DecorationSkin() = default;
  UserDecorationSkinsInventoryResult_DecorationSkin(int decoration_skin_id_, std::string purchase_time_,
                                                    std::string header_text_,
                                                    std::string header_text_localization_key_, int decoration_type_)
      : decoration_skin_id(decoration_skin_id_),
        decoration_type(decoration_type_),
        purchase_time(std::move(purchase_time_)),
        header_text(std::move(header_text_)),
        header_text_localization_key(std::move(header_text_localization_key_)) {}
};
ENG_JSON_FIELDS(UserDecorationSkinsInventoryResult_DecorationSkin, decoration_skin_id, decoration_type, purchase_time,
                header_text, header_text_localization_key)

struct UserDecorationSkinsInventoryResult {
  std::vector<UserDecorationSkinsInventoryResult_DecorationSkin> user_decoration_skins_inventory_info;
  int decorations_inventory_save_counter = 0;
};
ENG_JSON_FIELDS(UserDecorationSkinsInventoryResult, user_decoration_skins_inventory_info,
                decorations_inventory_save_counter)

// Size and position are decimal texts (see farm/decoration_numbers.h).
struct UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject {
  int decoration_index = 0;
  int decoration_skin_id = 0;
  std::string user_selected_size = "1";
  std::string map_position_x = "0";
  std::string map_position_y = "0";
  bool is_flipped = false;
};
ENG_JSON_FIELDS(UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject, decoration_index, decoration_skin_id,
                user_selected_size, map_position_x, map_position_y, is_flipped)

struct UserPlacedDecorationsInfoResult {
  std::vector<UserPlacedDecorationsInfoResult_UserPlacedDecorationInfoObject> user_placed_decorations_info;
  int decorations_state_save_counter = 0;
};
ENG_JSON_FIELDS(UserPlacedDecorationsInfoResult, user_placed_decorations_info, decorations_state_save_counter)

}  // namespace sheep

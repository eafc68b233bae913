#pragma once
// The stand-in's per-user farm state, shared by the farm's routes. Each user
// has one farm record (JSON keys as the client's records name them):
//   buildings                         building records: building_type,
//                                     building_slot_index, building_skin_id, level,
//                                     construction_start_time, construction_end_time,
//                                     in_construction
//   buildings_state_save_counter      raised by one with every change of buildings
//   building_skins                    owned building skins: building_type,
//                                     building_skin_id, purchase_time, header_text,
//                                     header_text_localization_key
//   buildings_inventory_save_counter  raised by one with every change of building_skins
//   sheep_skins                       owned sheep skins: sheep_skin_id, purchase_time,
//                                     header_text, header_text_localization_key
//   sheeps_inventory_save_counter     raised by one with every change of sheep_skins
//   barn_sheeps                       the barn's sheep: sheep_index, sheep_skin_id
//   sheeps_state_save_counter         raised by one with every change of barn_sheeps
// A new record holds the jumping area (kind 11): the area in slot 0 and its
// default fence in slot 1; then a level-0 record of every place the farm has
// (AddFarmPlaces in server/building_upgrade_routes.h), whose first purchase
// builds it.
#include <nlohmann/json.hpp>
#include <string>

namespace sheep::server {

inline constexpr const char* kFarmBuildingsKey = "buildings";
inline constexpr const char* kFarmBuildingSkinsKey = "building_skins";
inline constexpr const char* kBuildingsStateSaveCounterKey = "buildings_state_save_counter";
inline constexpr const char* kBuildingsInventorySaveCounterKey = "buildings_inventory_save_counter";
inline constexpr const char* kFarmSheepSkinsKey = "sheep_skins";
inline constexpr const char* kSheepsInventorySaveCounterKey = "sheeps_inventory_save_counter";
inline constexpr const char* kFarmBarnSheepsKey = "barn_sheeps";
inline constexpr const char* kSheepsStateSaveCounterKey = "sheeps_state_save_counter";

inline constexpr int kJumpingAreaBuildingType = 11;
inline constexpr int kJumpingAreaSkinId = 1;
inline constexpr int kDefaultFenceSkinId = 2;

// Within a change of the state: the user's farm record, made when missing.
nlohmann::json& FarmUserRecordIn(Records& doc, const std::string& userId);
// Read only: the user's farm record, or none before the first farm call.
const nlohmann::json* FindFarmUserRecord(const Records& doc, const std::string& userId);
// A building record of that kind, slot and skin, not built yet (level 0).
nlohmann::json NewBuildingRecord(int building_type, int building_slot_index, int building_skin_id);
// The building of that kind and slot in a farm record; none when absent.
nlohmann::json* FindFarmBuilding(nlohmann::json& farm, int building_type, int building_slot_index);
// Raises a counter of a farm record by one; returns the new value.
int RaiseFarmCounter(nlohmann::json& farm, const char* counterKey);

// The farm's part of the app-user record: the two save counters and the
// jumping area's prop levels in pellowvarne_user, and the versions of the
// three general tables.
void AddFarmFieldsToAppUser(const Records& doc, const std::string& userId, nlohmann::json& appUser);

}  // namespace sheep::server

/*
 * Defines the music category enums and the plain records for barn sheep and owned skins. Each of
 * the two result records pairs a list of items with a save counter, and the ENG_JSON_FIELDS line
 * after a record names its members for JSON.
 */
#pragma once
// Music categories and sheep-barn records that the player data holds.
#include <string>
#include <utility>
#include <vector>

#include "engine/base/json_fields.h"

namespace sheep {

// Keep the numbers fixed: a category kept as a number would otherwise come back as a different
// one.
enum class AudioCategoryFeeling { None = 0, Happy = 1, Neutral = 2, Sad = 3 };
enum class AudioCategoryEnergy { None = 0, Chill = 1, Neutral = 2, Energetic = 3 };
// Unlike the other categories this one has no None: zero is Base, so a zeroed level means a real
// layer.
enum class AudioCategoryLevel { Base = 0, Primary = 1, Secondary = 2, Environment = 3 };
// Primary and environment choices share this type, so the compiler does not stop Rain from being
// passed as a primary instrument.
enum class AudioCategoryInstrument {
  None = 0,
  Guitar = 1,
  String = 2,
  Pad = 3,
  Piano = 4,
  Maracas = 5,
  Beat = 6,
  Horn = 7,
  Noise = 8,
  Bass = 9,
  Rain = 10,
  Storm = 11,
  Forest = 12,
  Water = 13,
  Beach = 14,
  NatureBirds = 15,
  Wind = 16,
};

// One sheep of the barn: its slot (0 to 14) and the skin it wears.
struct UserBarnSheepsInfoResult_Sheep {
  // Zero is a real slot, so a default-made record reads as the sheep in slot 0. The constructor
  // stores the index unchecked, and keeping it in range is up to the caller.
  int sheep_index = 0;
  int sheep_skin_id = 0;

  // Declared because the constructor below suppresses the implicit one; without it a record could
  // not be made empty and filled in afterwards.
  UserBarnSheepsInfoResult_Sheep() = default;
  UserBarnSheepsInfoResult_Sheep(int sheep_index, int sheep_skin_id)
      : sheep_index(sheep_index), sheep_skin_id(sheep_skin_id) {}
};
// A member added to the struct must be added to this list as well to take part in the JSON.
ENG_JSON_FIELDS(UserBarnSheepsInfoResult_Sheep, sheep_index, sheep_skin_id)

struct UserBarnSheepsInfoResult {
  // An element carries its own slot number, so look a sheep up by sheep_index and not by its
  // position here.
  std::vector<UserBarnSheepsInfoResult_Sheep> user_barn_sheeps_info;
  int sheeps_state_save_counter = 0;
};
ENG_JSON_FIELDS(UserBarnSheepsInfoResult, user_barn_sheeps_info, sheeps_state_save_counter)

// One owned sheep skin.
struct UserSheepSkinsInventoryResult_SheepSkin {
  int sheep_skin_id = 0;
  // Kept as unparsed text, empty by default; code that compares times has to parse it first.
  std::string purchase_time;  // server date-time text
  std::string header_text;
  std::string header_text_localization_key;

  UserSheepSkinsInventoryResult_SheepSkin() = default;
  UserSheepSkinsInventoryResult_SheepSkin(int sheep_skin_id, std::string purchase_time, std::string header_text,
                                          std::string header_text_localization_key)
      : sheep_skin_id(sheep_skin_id),
        purchase_time(std::move(purchase_time)),
        header_text(std::move(header_text)),
        header_text_localization_key(std::move(header_text_localization_key)) {}
};
ENG_JSON_FIELDS(UserSheepSkinsInventoryResult_SheepSkin, sheep_skin_id, purchase_time, header_text,
                header_text_localization_key)

struct UserSheepSkinsInventoryResult {
  std::vector<UserSheepSkinsInventoryResult_SheepSkin> user_sheep_skins_inventory_info;
  int sheeps_inventory_save_counter = 0;
};
ENG_JSON_FIELDS(UserSheepSkinsInventoryResult, user_sheep_skins_inventory_info, sheeps_inventory_save_counter)

}  // namespace sheep

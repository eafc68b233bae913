#pragma once
// Music categories and sheep-barn records that the player data holds.
#include "engine/base/json_fields.h"

namespace sheep {

enum class AudioCategoryFeeling { None = 0, Happy = 1, Neutral = 2, Sad = 3 };
enum class AudioCategoryEnergy { None = 0, Chill = 1, Neutral = 2, Energetic = 3 };
enum class AudioCategoryLevel { Base = 0, Primary = 1, Secondary = 2, Environment = 3 };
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

// Filled by the barn; kept whole as JSON until it gives them their own fields.
using UserSheepSkinsInventoryResult = eng::json::Json;
using UserBarnSheepsInfoResult = eng::json::Json;

}  // namespace sheep

/*
 * Turns the player data table into working code: the reset that gives members their defaults and
 * the constant list that describes them. The constructor runs the same reset as later calls, so
 * both follow the rules in Resets.
 */
#include "core/player_data.h"

#include <utility>

#include "engine/runtime/engine.h"

namespace sheep {

namespace {

// The two keep arguments act independently: with keepSettings false and keepSignIn true, Full
// members are reset while SignIn members stay.
constexpr bool Resets(ResetClass reset, bool keepSettings, bool keepSignIn) {
  switch (reset) {
    case ResetClass::Always:
      return true;
    case ResetClass::SignIn:
      return !keepSignIn;
    case ResetClass::Full:
      return !keepSettings;
    case ResetClass::Never:
      return false;
  }
  // Reached only by a value outside the enumerators.
  return false;
}

#define SHEEP_FIELD_INFO(type, name, def, reset) PlayerData::FieldInfo{#name, ResetClass::reset},
constexpr PlayerData::FieldInfo kFieldInfos[] = {SHEEP_PLAYER_DATA_FIELDS(SHEEP_FIELD_INFO)};
#undef SHEEP_FIELD_INFO

}  // namespace

PlayerData::PlayerData(bool save_language) { ResetToDefaults(save_language); }

void PlayerData::ResetToDefaults(bool keepSettings, bool keepSignIn) {
  // Each default is built new and moved in, so old collections are dropped, not cleared.
#define SHEEP_RESET_FIELD(type, name, def, reset)          \
  if (Resets(ResetClass::reset, keepSettings, keepSignIn)) { \
    type fresh = def;                                      \
    name = std::move(fresh);                               \
  }
  SHEEP_PLAYER_DATA_FIELDS(SHEEP_RESET_FIELD)
#undef SHEEP_RESET_FIELD
}

std::span<const PlayerData::FieldInfo> PlayerData::Fields() { return kFieldInfos; }

int FillMissingDictionaries(PlayerData& data) { return eng::json::FillMissingDictionaries(data); }

}  // namespace sheep

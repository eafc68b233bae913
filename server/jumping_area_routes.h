#pragma once
// The sheep jumping area's calls (application server, signed in): the fence
// skin change and the automatic prop levels. The user is always the verified
// token's, and every claim is checked: the fence takes only a fence skin the
// user owns (or the default fence), the levels are exactly four in 0..4.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/local_server.h"
#include "server/road_routes.h"

namespace sheep::server {

// Keys of the user's farm record (server/farm_state.h) that these calls keep.
// Owned decoration skins: decoration_skin_id, decoration_type (1: a fence), ...
inline constexpr const char* kFarmDecorationSkinsKey = "decoration_skins";
inline constexpr const char* kJumpingAreaPropLevelsKey = "jumping_area_auto_prop_levels_blob";
inline constexpr int kFenceDecorationType = 1;
inline constexpr int kJumpingAreaFenceSlotIndex = 1;
inline constexpr int kFarmDecorationType = 0;

// Whether the farm record's owned decoration skins hold this skin of this type.
inline bool OwnsDecorationSkin(const nlohmann::json& farm, int decorationType, int skinId) {
  auto owned = farm.find(kFarmDecorationSkinsKey);
  if (owned == farm.end() || !owned->is_array()) return false;
  for (const nlohmann::json& skin : *owned)
    if (skin.is_object() && skin.value("decoration_type", -1) == decorationType &&
        skin.value("decoration_skin_id", -1) == skinId)
      return true;
  return false;
}

// Routes go through `gate` when one is given (control scripts, at-most-once rule).
// The fence shares the building skin change's path (server/building_skin_routes.h).
void RegisterJumpingAreaRoutes(LocalServer& server, std::shared_ptr<RoadGate> gate = nullptr);

// The skin change for the jumping area's fence: only that kind and slot, a
// fence skin the caller owns or the default fence.
Reply ChangeFenceSkin(State& state, const Request& request, const RoadCaller& caller);

// The saved prop levels into the app-user record's pellowvarne_user; nothing
// before the first save, which the client reads as 3 each.
void AddJumpingAreaFieldsToAppUser(const Records& doc, const std::string& userId, nlohmann::json& appUser);

}  // namespace sheep::server

#pragma once
// Farm, building, decoration and certificate records that the player data and
// the app-user record hold. The farm fills them; until it gives them their own
// fields they are kept whole as JSON.
#include "engine/base/json_fields.h"

namespace sheep {

using UserBuildingsInfoResult = eng::json::Json;
using GameGeneralBuildingLevelInfo = eng::json::Json;
using UserBuildingSkinsInventoryResult = eng::json::Json;

using GameGeneralCertStarLevelsInfo = eng::json::Json;
using UserDecorationSkinsInventoryResult = eng::json::Json;
using UserPlacedDecorationsInfoResult = eng::json::Json;
// Member of the app-user record; a new app-user record starts with an empty one.
using UserCertStarsInfoResult = eng::json::Json;

}  // namespace sheep

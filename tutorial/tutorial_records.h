#pragma once
// Tutorial records that the player data holds; kept whole as JSON until the
// tutorial subsystem gives them their own fields.
#include "engine/base/json_fields.h"

namespace sheep {

using UserTutorialFinishedStatesResult = eng::json::Json;

}  // namespace sheep

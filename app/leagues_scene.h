#pragma once
// The leagues' manager and its panel in the main scene.
#include "engine/scene/world.h"

namespace sheep {
class MainScript;
}

namespace sheep::app {

void BuildLeagues(eng::SceneBuilder& b, MainScript& hub);

}  // namespace sheep::app

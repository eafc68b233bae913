#pragma once
// The templates the farm's asset catalogue names, registered with the running
// engine under their addresses, and the assets folder its pictures come from.

#include "engine/core/math.h"
#include "engine/scene/world.h"

namespace sheep::app {

// A sheep skin template: a body on an animator node whose bone rig moves the
// legs and head, drawn to fill the rectangle (skin 1's is 205 by 150).
eng::Node& BuildSheepSkin(eng::SceneBuilder& b, eng::Node& parent, int id, eng::Vec2 rect);

// Once per engine, before the scene builds: the loader reads pictures from the
// assets folder the texts come from, and every template address of the
// catalogue gets its builder.
void RegisterAssetTemplates();

}  // namespace sheep::app

#pragma once
// Scene parts of the game's features, each built in its own file after the
// game world and the game view exist (main_scene.cpp calls them in order).
#include "engine/scene/world.h"

namespace sheep {
class MainScript;
}

namespace sheep::app {

void BuildCountPlay(eng::SceneBuilder& b, MainScript& hub);            // count_play_scene.cpp
void BuildHowManyAndClock(eng::SceneBuilder& b, MainScript& hub);      // how_many_clock_scene.cpp
void BuildWatchAndContinue(eng::SceneBuilder& b, MainScript& hub);     // watch_continue_scene.cpp
void BuildFloatingPoints(eng::SceneBuilder& b, MainScript& hub);       // floating_points_scene.cpp
void BuildBuildingUpgrades(eng::SceneBuilder& b, MainScript& hub);     // building_upgrades_scene.cpp
void BuildBuildingInfoBox(eng::SceneBuilder& b, MainScript& hub);      // building_info_box_scene.cpp
void BuildCertificatePanels(eng::SceneBuilder& b, MainScript& hub);    // cert_panels_scene.cpp
void BuildMarketDialogs(eng::SceneBuilder& b, MainScript& hub);        // market_dialogs_scene.cpp
void BuildDecorations(eng::SceneBuilder& b, MainScript& hub);          // decorations_scene.cpp
void BuildDecorationPlacement(eng::SceneBuilder& b, MainScript& hub);  // decoration_placement_scene.cpp
void BuildRoadBatches(eng::SceneBuilder& b, MainScript& hub);          // road_batches_scene.cpp
void BuildTrashAndBushes(eng::SceneBuilder& b, MainScript& hub);       // trash_and_bushes_scene.cpp
void BuildLightBulbCabinet(eng::SceneBuilder& b, MainScript& hub);     // light_bulb_cabinet_scene.cpp
void BuildProceduralGround(eng::SceneBuilder& b, MainScript& hub);     // procedural_ground_scene.cpp

}  // namespace sheep::app

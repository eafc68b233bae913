#pragma once
// The farm world and the mini-game parts of the main scene.
#include "engine/scene/world.h"

namespace sheep {
class MainScript;
class GamePlayManagerScript;
}

namespace sheep::app {

// Camera, the pan-and-zoom view, the farm manager with its effect templates,
// the jumping area with its fence, sheep template and skins, and the game
// view and wide view points (game_world_scene.cpp).
void BuildGameWorld(eng::SceneBuilder& b, MainScript& hub);

// The game-play manager and the session's interface under the game-play
// panel: game buttons, stop buttons, pause button, type grid, the Watch
// toggles and the ending screen stand-in (game_scene.cpp). Calls the two below.
void BuildGamePlay(eng::SceneBuilder& b, MainScript& hub);

// Score, combo, next-target, time and lives boxes with the floating texts
// (game_scene_play.cpp).
void BuildScoreBoxes(eng::SceneBuilder& b, MainScript& hub, GamePlayManagerScript& game, eng::Node& gameUi);
// The jump button over the game field, the hold bar with its target marks,
// the result markers, the hold hint and the too-fast text (game_scene_play.cpp).
void BuildJumpControls(eng::SceneBuilder& b, MainScript& hub, GamePlayManagerScript& game, eng::Node& gameUi);

}  // namespace sheep::app

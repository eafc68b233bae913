#pragma once
// The game view's pieces that game_scene_play.cpp builds for the game-play
// part (game_scene.cpp).
#include "app/scene_context.h"

namespace sheep {
class GamePlayManagerScript;
}

namespace sheep::app {

// Score, combo, next-target, time and lives boxes with the floating texts.
void BuildScoreBoxes(eng::SceneBuilder& b, GamePlayManagerScript& game, eng::Node& gameUi);
// The jump button over the game field in the game button layer, the hold bar
// with its target marks, the result markers, the hold hint and the too-fast text.
void BuildJumpControls(SceneContext& ctx, GamePlayManagerScript& game, eng::Node& layer);

}  // namespace sheep::app

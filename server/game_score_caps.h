#pragma once
// The most a game can score. Each game type scores by its own rules (points
// per action, actions per second, both rising with the play time t, and the
// floating rewards on top); the cap adds up the best each second of play
// allows, so a submitted score above it was not played.
#include <cstdint>

namespace sheep::server {

// No hand taps the game's one button faster than this.
inline constexpr double kMostTapsPerSecond = 20;

// The most points a game of that GamePlayType scores in `playSeconds` of play;
// 0 for any other type.
int64_t MostGameScore(int gameType, double playSeconds);

}  // namespace sheep::server

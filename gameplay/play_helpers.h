#pragma once
// The small steps every part of play takes: read the two clocks, round, play
// a named sound, and score a perfect hit in the games whose combo grows on it.
#include <cmath>
#include <cstdint>

#include "engine/core/object.h"
#include "engine/runtime/engine.h"
#include "engine/scene/node.h"
#include "ui/set_shown.h"

namespace sheep {

class GamePlayManagerScript;

// The clocks as the play state keeps them: real time since start-up and game time.
inline float RealNow() { return static_cast<float>(eng::Time::realtimeSinceStartup()); }
inline float GameNow() { return static_cast<float>(eng::Time::time()); }

// The nearest whole number, halves as the current rounding mode takes them.
inline int64_t Nearest(float x) { return static_cast<int64_t>(std::nearbyint(x)); }

// Played by the hub's sound effects; nothing when the scene has none.
void PlaySound(const GamePlayManagerScript& game, const char* name);

// A perfect hit where the combo builds (Jump, TimeItRight): the combo grows
// up to its cap (held at zero on the tutorial's pages before
// tutorialPageWithCombo), the score takes the combo and the bonus, the
// statistics count the hit, and the perfect sound climbs with the combo.
// The game's own steps run after the points show and before the sound.
struct PerfectHit {
  int tutorialPageWithCombo = 0;
  void (*ownSteps)(GamePlayManagerScript&) = nullptr;
};
inline constexpr int64_t kPerfectHitComboCap = 20, kPerfectHitBonus = 5;
void ScorePerfectHit(GamePlayManagerScript& game, PerfectHit hit);

}  // namespace sheep

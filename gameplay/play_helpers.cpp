/*
 * Scores one perfect hit by settling the combo first, because the points, the floating number and
 * the pitch of the sound are all worked out from the new combo.
 */
#include "gameplay/play_helpers.h"

#include <algorithm>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/core/math.h"
#include "gameplay/game_play_manager_script.h"

namespace sheep {

void PlaySound(const GamePlayManagerScript& game, const char* name) { PlaySound(game.mainscript.get(), name); }

void ScorePerfectHit(GamePlayManagerScript& g, PerfectHit hit) {
  if (g.inTutorial && g.tutorialPageIndex < hit.tutorialPageWithCombo)
    g.comboAmount = 0;
  else if (g.comboAmount < kPerfectHitComboCap)
    ++g.comboAmount;
  g.RefreshComboAmount();
  // A combo of 3 before the hit becomes 4 and pays 4 + 5 = 9 points; at the cap a hit pays 20 + 5
  // = 25.
  g.gameScore += g.comboAmount + kPerfectHitBonus;
  g.RefreshGameScore();
  g.consecutiveNormalJumps = 0;
  // The uncapped count keeps rising past 20, so the recorded maximum can exceed the combo that
  // pays.
  g.maxComboAmountInCurrentGame = std::max(g.maxComboAmountInCurrentGame, ++g.unCappedComboAmount);
  ++g.totalPerfectHitsInCurrentGame;
  g.RestartScoreShadowBounce();
  g.ShowAddedPoints(g.comboAmount + kPerfectHitBonus);
  if (hit.ownSteps) hit.ownSteps(g);
  // The pitch climbs with the combo, 0.96 to 1.40.
  const float share = static_cast<float>(g.comboAmount) / kPerfectHitComboCap;
  if (AudioCommonSoundEffectsScript* sounds = g.soundEffects())
    sounds->PlaySoundEffectPitched(GamePlayManagerScript::kJumpPerfectSound, 0.96f + 0.44f * eng::Clamp01F(share), 1);
}

}  // namespace sheep

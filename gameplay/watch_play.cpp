// Watch, the relaxing type: sheep jump on their own at the player's chosen
// frequency (one point a jump), or only on taps in manual mode; the top
// panel's toggles and slider change the saved options mid-game.
#include <algorithm>

#include "core/main_script.h"
#include "engine/anim/sprite_renderer.h"
#include "engine/core/math.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/random_sources.h"
#include "engine/ui/controls.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/play_helpers.h"

namespace sheep {
namespace {

constexpr float kMinFrequency = 0.25f, kMaxFrequency = 4;
constexpr float kSnapLow = 0.47f, kSnapHigh = 0.53f, kSliderMiddle = 0.5f;
constexpr float kFixedJumpHeight = 400, kJumpHeightRange = 800, kLowestJumpHeight = 100;
constexpr float kGlowMaxScale = 1.5f;

// The map glow under the jump: its parent's y scale and its own alpha.
void SetGlow(const GamePlayManagerScript& g, float scaleY, float alpha) {
  eng::Node* glow = g.sheepJumpHoldEffectOnMap.get();
  if (!glow) return;
  if (scaleY >= 0)
    if (eng::Node* parent = glow->parent()) {
      const eng::Vec3 s = parent->transform().localScale();
      parent->transform().SetLocalScale({s.x, scaleY, s.z});
    }
  if (auto* sprite = glow->Get<eng::SpriteRenderer>()) sprite->color.a = alpha;
}

// Flips one saved option, redraws the panel and plays the sound of its new state.
void ToggleOption(GamePlayManagerScript& g, bool PlayerData::*option, bool onMeansSet) {
  MainScript* hub = g.mainscript.get();
  if (!hub) return;
  bool& value = hub->GetPlayerData().*option;
  value = !value;
  g.RefreshWatchModeButtons();
  PlaySound(g, value == onMeansSet ? GamePlayManagerScript::kWatchOptionOnSound
                                   : GamePlayManagerScript::kWatchOptionOffSound);
}

}  // namespace

float GamePlayManagerScript::WatchJumpFrequencyFromSlider(float v) {
  return v <= kSliderMiddle ? 0.25f + 0.75f * eng::Clamp01F(2 * v) : 1 + 3 * eng::Clamp01F(2 * (v - kSliderMiddle));
}

float GamePlayManagerScript::WatchSliderFromJumpFrequency(float f) {
  return f <= 1 ? (f - 0.25f) * 0.5f / 0.75f : (f - 1) * 0.5f / 3 + 0.5f;
}

float GamePlayManagerScript::WatchJumpDuration(float f) {
  return f <= 1 ? 2 - eng::Clamp01F((f - 0.25f) / 0.75f) : 1 - 0.4f * eng::Clamp01F((f - 1) / 3);
}

void GamePlayManagerScript::ToggleWatchSheepGameTypeAutoMode() {
  // The button shows automatic jumping: it is on while manual mode is off.
  ToggleOption(*this, &PlayerData::watchSheepActivateManualMode, false);
}

void GamePlayManagerScript::ToggleWatchSheepGameTypeVaryingHeightMode() {
  ToggleOption(*this, &PlayerData::watchSheepActivateVaryingJumpHeight, true);
}

void GamePlayManagerScript::ToggleWatchSheepGameTypeFloatingPointsMode() {
  ToggleOption(*this, &PlayerData::watchSheepSpawnFloatingPointsOn, true);
}

void GamePlayManagerScript::OnWatchGameTypeSheepJumpFrequencySliderValueChange(float value) {
  if (ignoreSliderChange) return;
  MainScript* hub = mainscript.get();
  if (!hub) return;
  // Near the middle the handle settles on exactly one jump a second.
  if (value >= kSnapLow && value <= kSnapHigh && value != kSliderMiddle) {
    value = kSliderMiddle;
    ignoreSliderChange = true;
    if (eng::ui::Slider* slider = watchJumpFrequencySlider.get()) slider->SetValue(kSliderMiddle);
    ignoreSliderChange = false;
  }
  hub->GetPlayerData().watchSheepJumpFrequency = WatchJumpFrequencyFromSlider(value);
}

void GamePlayManagerScript::StartWatchPlay() {
  StopRoutine(watchLoopRoutine_.handle);
  watchLoopRoutine_.handle = StartRoutine(WatchSheepLoopRoutine(), "WatchSheepLoopRoutine");
}

eng::Task<> GamePlayManagerScript::WatchSheepLoopRoutine() {
  // Read afresh each frame; a saved value outside the slider's range is held to it.
  auto frequency = [this] {
    MainScript* hub = mainscript.get();
    const float f = hub ? hub->GetPlayerData().watchSheepJumpFrequency : 1.f;
    return std::clamp(f, kMinFrequency, kMaxFrequency);
  };
  lastWatchJumpTime = RealNow() - 1 / frequency();
  while (inGame) {
    eng::Until due{[this, &frequency] {
      return !inGame || (RealNow() - lastWatchJumpTime > 1 / frequency() && !gamePaused);
    }};
    co_await due;
    MainScript* hub = mainscript.get();
    if (!inGame || !hub) co_return;
    const PlayerData& data = hub->GetPlayerData();
    if (!gamePaused && !data.watchSheepActivateManualMode) {
      lastWatchJumpTime = RealNow();
      const float f = frequency();
      const float height = data.watchSheepActivateVaryingJumpHeight
                               ? kJumpHeightRange * eng::GameRandom().Range(0.f, 1.f) + kLowestJumpHeight
                               : kFixedJumpHeight;
      JumpCurrentSheep(height, WatchJumpDuration(f));
      SetGameScore(gameScore + 1);
      ++totalSheepJumpsInCurrentGame;
    }
    eng::NextFrame frame;
    co_await frame;
  }
}

void GamePlayManagerScript::WatchManualJump() {
  MainScript* hub = mainscript.get();
  if (!hub || !hub->GetPlayerData().watchSheepActivateManualMode) return;
  const float ratio = HoldRatioAt(static_cast<float>(eng::Time::time()));
  ++gameScore;
  RefreshGameScore();
  ++totalSheepJumpsInCurrentGame;
  JumpCurrentSheep(kJumpHeightRange * ratio + kLowestJumpHeight, 1);
  ShowAddedPoints(1);
  PlaySound(*this, kSheepRushTapSound);
}

eng::Task<> GamePlayManagerScript::WatchHoldVisualRoutine() {
  SetGlow(*this, 0, 0);
  while (jumpClickHoldStarted && inGame) {
    const float ratio = HoldRatioAt(static_cast<float>(eng::Time::time()));
    SetGlow(*this, kGlowMaxScale * ratio, ratio);
    eng::NextFrame frame;
    co_await frame;
  }
  SetGlow(*this, -1, 0);
}

}  // namespace sheep

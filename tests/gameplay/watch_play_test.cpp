#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/main_script.h"
#include "engine/runtime/engine.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_play_stage.h"
#include "support/engine_fixture.h"

using namespace sheep;
using testing_support::EngineTest;
using Game = GamePlayManagerScript;

namespace {

// A game-play manager in a running Watch game with its frequency slider and a
// hub that holds the player data and the sounds (clips named after the sound).
class WatchPlayTest : public EngineTest {
 protected:
  WatchPlayTest() {
    const auto stage = testing_support::NewGamePlayStage(
        {Game::kWatchOptionOnSound, Game::kWatchOptionOffSound, Game::kSheepRushTapSound});
    hub = stage.hub;
    sounds = stage.sounds;
    eng::Node& canvas = *stage.canvas;
    game = stage.game;
    slider = &eng::NewUiObject("Slider", &canvas).Add<eng::ui::Slider>();
    game->watchJumpFrequencySlider = slider;
    slider->onValueChanged.Add([this](float v) {
      ++sliderChanges;
      game->OnWatchGameTypeSheepJumpFrequencySliderValueChange(v);
    });
    engine->Step();
    sliderChanges = 0;  // the panel drew itself at start
  }

  PlayerData& data() { return hub->GetPlayerData(); }
  void StartWatch() {
    game->currentGamePlayType = GamePlayType::Watch;
    game->inGame = game->gameTimeStarted = true;
    game->gamePaused = false;
    game->StartWatchPlay();
    engine->Step();
  }
  std::string LastSound() const { return sounds->lastPlay().clip; }

  MainScript* hub = nullptr;
  AudioCommonSoundEffectsScript* sounds = nullptr;
  Game* game = nullptr;
  eng::ui::Slider* slider = nullptr;
  int sliderChanges = 0;
};

TEST_F(WatchPlayTest, TheSliderMapsOntoFrequencyAndJumpDuration) {
  struct Case {
    float value, frequency, duration;
  };
  for (const Case& c : std::vector<Case>{{0, 0.25f, 2}, {0.25f, 0.625f, 1.5f}, {0.5f, 1, 1}, {0.75f, 2.5f, 0.8f},
                                         {1, 4, 0.6f}}) {
    SCOPED_TRACE(c.value);
    EXPECT_NEAR(Game::WatchJumpFrequencyFromSlider(c.value), c.frequency, 1e-5);
    EXPECT_NEAR(Game::WatchSliderFromJumpFrequency(c.frequency), c.value, 1e-5);
    EXPECT_NEAR(Game::WatchJumpDuration(c.frequency), c.duration, 1e-5);
  }

  // Near the middle the handle snaps to it without a second change applied.
  slider->SetValue(0.49f);
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);
  EXPECT_FLOAT_EQ(data().watchSheepJumpFrequency, 1);
  EXPECT_EQ(sliderChanges, 2) << "the snap's own change is ignored";
  slider->SetValue(0.9f);
  EXPECT_NEAR(data().watchSheepJumpFrequency, 3.4f, 1e-5);
  // Drawing the panel sets the slider without changing the option.
  data().watchSheepJumpFrequency = 0.25f;
  game->RefreshWatchModeButtons();
  EXPECT_FLOAT_EQ(slider->value(), 0);
  EXPECT_FLOAT_EQ(data().watchSheepJumpFrequency, 0.25f);
}

TEST_F(WatchPlayTest, SheepJumpOnTheirOwnAtTheFrequencyButNotWhilePausedOrInManualMode) {
  data().watchSheepJumpFrequency = 2;
  StartWatch();
  EXPECT_EQ(game->gameScore, 1) << "the first jump comes at once";
  engine->RunFor(1.1);
  EXPECT_EQ(game->gameScore, 3);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 3);

  // A pause stops the jumps; after it the next one keeps its distance to the last.
  const float last = game->lastWatchJumpTime;
  game->PauseGame(true);
  engine->RunFor(3);
  EXPECT_EQ(game->gameScore, 3);
  game->PauseGame(false);
  EXPECT_NEAR(game->lastWatchJumpTime, last + 3, 0.05);
  engine->RunFor(0.1);
  EXPECT_EQ(game->gameScore, 3) << "half a second had not passed since the last jump";
  engine->RunFor(0.5);
  EXPECT_EQ(game->gameScore, 4);

  // Manual mode stops automatic jumps at once and hides the slider.
  game->ToggleWatchSheepGameTypeAutoMode();
  EXPECT_TRUE(data().watchSheepActivateManualMode);
  EXPECT_EQ(LastSound(), Game::kWatchOptionOffSound);
  EXPECT_FALSE(slider->node().activeSelf());
  engine->RunFor(3);
  EXPECT_EQ(game->gameScore, 4);
  // Back to automatic: the next jump comes at once, as 1 / f has long passed.
  game->ToggleWatchSheepGameTypeAutoMode();
  EXPECT_EQ(LastSound(), Game::kWatchOptionOnSound);
  EXPECT_TRUE(slider->node().activeSelf());
  engine->Step(2);
  EXPECT_EQ(game->gameScore, 5);

  // The loop ends with the game.
  game->inGame = false;
  engine->RunFor(2);
  EXPECT_EQ(game->gameScore, 5);
}

TEST_F(WatchPlayTest, AReleaseJumpsOnlyInManualModeAndTheTogglesFlipTheSavedOptions) {
  StartWatch();
  const int64_t afterFirst = game->gameScore;
  game->PressJumpButton();
  engine->RunFor(0.1);
  game->ReleaseJumpButton();
  EXPECT_EQ(game->gameScore, afterFirst) << "a release in automatic mode does nothing";

  data().watchSheepActivateManualMode = true;
  game->PressJumpButton();
  engine->RunFor(0.5);
  game->ReleaseJumpButton();
  EXPECT_EQ(game->gameScore, afterFirst + 1);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, afterFirst + 1);
  EXPECT_EQ(LastSound(), Game::kSheepRushTapSound);

  // Each toggle flips its saved option with its sound, and back.
  auto flips = [&](const std::function<void()>& toggle, bool& option) {
    const bool before = option;
    toggle();
    EXPECT_NE(option, before);
    EXPECT_EQ(LastSound(), before ? Game::kWatchOptionOffSound : Game::kWatchOptionOnSound);
    toggle();
    EXPECT_EQ(option, before);
  };
  flips([&] { game->ToggleWatchSheepGameTypeVaryingHeightMode(); }, data().watchSheepActivateVaryingJumpHeight);
  flips([&] { game->ToggleWatchSheepGameTypeFloatingPointsMode(); }, data().watchSheepSpawnFloatingPointsOn);
}

}  // namespace

/*
 * Checks how a hold and release of the jump button is timed, judged and scored, and what the bar,
 * its marks, the hint and the warnings show meanwhile. The fixture builds one game-play manager
 * with the UI nodes it needs, and the cases set its state fields directly. Timing cases go through
 * PressJumpButton, engine time and ReleaseJumpButton; judging cases skip the clock and hand a
 * ratio straight to ScoreJumpHold. Score and combo carry over between releases of one test, so the
 * point checks in Jump play take the difference to a value read just before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "barn_audio/audio_common_sound_effects_script.h"
#include "core/add_manager.h"
#include "core/main_script.h"
#include "engine/input/input_script.h"
#include "engine/runtime/random_sources.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "gameplay/game_play_manager_script.h"
#include "gameplay/game_play_stage.h"
#include "gameplay/game_sheep_jump_button_click_script.h"
#include "support/engine_fixture.h"

using namespace sheep;
using testing_support::EngineTest;
using Game = GamePlayManagerScript;

namespace {

enum class Result { Perfect, Good, Normal };

// A game-play manager with the jump bar, its markers and hint, the jump
// button over the canvas, and a hub that only holds references.
class JumpPlayTest : public EngineTest {
 protected:
  JumpPlayTest() {
    const auto stage = testing_support::NewGamePlayStage(
        {Game::kJumpPerfectSound, Game::kJumpGoodSound, Game::kJumpMissSound, Game::kSheepRushTapSound});
    hub = stage.hub;
    sounds = stage.sounds;
    canvas = stage.canvas;
    game = stage.game;
    BuildBar();
    eng::Node& button = eng::NewUiObject("JumpButton", canvas);
    button.rect()->Stretch();
    button.Add<eng::ui::Image>().color = eng::Color::Clear();
    AddManager<GameSheepJumpButtonClickScript>(button, *hub);
    engine->Step();
  }

  void BuildBar() {
    eng::Node& holder = eng::NewUiObject("Holder", canvas);
    eng::Node& bar = eng::NewUiObject("Bar", &holder, false);
    bar.rect()->SetSizeDelta({900, 50});
    // The bar starts inactive with alpha 0, as do the two marks, so a later alpha of 1 can only
    // come from the press.
    bar.Add<eng::ui::OpacityGroup>().SetAlpha(0);
    game->jumpButtonHoldVisualTransform = &bar;
    game->jumpButtonHoldVisualImageFill = &eng::NewUiObject("Fill", &bar).Add<eng::ui::Image>();
    game->jumpBarTargetTransform = &Mark("Front", holder);
    game->jumpBarTargetTransform_onTheBack = &Mark("Back", holder);
    game->jumpHoldVisualAnimationsHolder = &eng::NewUiObject("Markers", &holder);
    // Judge recognises a result by the name of the marker left behind, so these three names must
    // stay equal to the strings it compares with.
    game->AchievedPointPrototypeCritical = &eng::NewUiObject("Perfect", canvas, false);
    game->AchievedPointPrototypeGood = &eng::NewUiObject("Good", canvas, false);
    game->AchievedPointPrototypeNormal = &eng::NewUiObject("Normal", canvas, false);
    game->miscTemporaryAnimationsHolderTransform = &eng::NewUiObject("Misc", canvas);
    game->tooFastJumpScoreWarningTextPrototype = &eng::NewUiObject("TooFast", canvas, false);
    game->TryHoldingDownWarningTransform = &eng::NewUiObject("Hint", canvas, false);
  }
  eng::Node& Mark(const char* name, eng::Node& parent) {
    eng::Node& mark = eng::NewUiObject(name, &parent, false);
    mark.Add<eng::ui::OpacityGroup>().SetAlpha(0);
    return mark;
  }

  // Sets only the type and the running flags. Score, combo, jump counts and target keep their
  // values, so a test that needs them fresh must reset them itself.
  void Play(GamePlayType type) {
    game->currentGamePlayType = type;
    game->inGame = game->gameTimeStarted = true;
    game->gamePaused = false;
  }
  // Scores one release at the ratio; tells which result it was from the marker it left.
  Result Judge(float ratio) {
    // No frame runs between the scoring and the lookup, so the last child of the holder is the
    // marker this very release added.
    game->ScoreJumpHold(ratio);
    const std::string marker = game->jumpHoldVisualAnimationsHolder->child(
        game->jumpHoldVisualAnimationsHolder->childCount() - 1)->name;
    return marker == "Perfect" ? Result::Perfect : marker == "Good" ? Result::Good : Result::Normal;
  }
  // Calls the manager directly, past the button node. The hold lasts as long as the engine is
  // stepped, so it is exact only to a frame.
  void HoldAndRelease(double seconds) {
    game->PressJumpButton();
    engine->RunFor(seconds);
    game->ReleaseJumpButton();
  }

  MainScript* hub = nullptr;
  AudioCommonSoundEffectsScript* sounds = nullptr;
  eng::Node* canvas = nullptr;
  Game* game = nullptr;
};

TEST_F(JumpPlayTest, TheBarClimbsForASecondAndFallsForTheNext) {
  // HoldRatioAt takes a point in time, not a duration: with the start at 10, time 12.5 means 2.5 s
  // held. The ratio rises for one second and falls for the next, so 2.5 s is 0.5 on the second
  // climb.
  game->jumpHoldStartTime = 10;
  struct Case {
    float held, ratio;
  };
  for (const Case& c : std::vector<Case>{{0, 0}, {0.25f, 0.25f}, {1, 1}, {1.5f, 0.5f}, {2, 0}, {2.5f, 0.5f}, {3, 1}})
    EXPECT_NEAR(game->HoldRatioAt(10 + c.held), c.ratio, 1e-5) << c.held;

  // Held on the engine's clock, the release lands on the mark at that ratio.
  Play(GamePlayType::Jump);
  for (const Case& c : std::vector<Case>{{1, 1}, {2, 0}, {2.5f, 0.5f}}) {
    SCOPED_TRACE(c.held);
    // Set on each pass because a perfect release draws a new target. The perfect range also
    // absorbs the frame or so by which the hold may differ.
    game->nextJumpTargetRatio = c.ratio;
    const int64_t perfects = game->totalPerfectHitsInCurrentGame;
    HoldAndRelease(c.held);
    EXPECT_EQ(game->totalPerfectHitsInCurrentGame, perfects + 1);
    EXPECT_FALSE(game->jumpClickHoldStarted);
  }
}

TEST_F(JumpPlayTest, ReleasesAreJudgedByTheirDistanceToTheMark) {
  Play(GamePlayType::Jump);
  struct Case {
    float ratio;
    Result result;
    int64_t points;
    bool targetMoves;
  };
  // Distances to the target 0.5: 0.06 on either side is perfect, 0.15 is good, 0.17 is normal.
  // With the combo reset to 0, a perfect raises it to 1 and pays 1 + 5 = 6.
  const std::vector<Case> cases = {{0.56f, Result::Perfect, 6, true},
                                   {0.44f, Result::Perfect, 6, true},
                                   {0.65f, Result::Good, 3, true},
                                   {0.67f, Result::Normal, 1, false},
                                   {0.0f, Result::Normal, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    game->nextJumpTargetRatio = 0.5f;
    game->comboAmount = 0;
    // The next target would be drawn as 0.9, so a target still at 0.5 shows that a normal result
    // left it alone.
    eng::GameRandom().Script({0.9});
    const int64_t before = game->gameScore;
    EXPECT_EQ(Judge(c.ratio), c.result);
    EXPECT_EQ(game->gameScore - before, c.points);
    EXPECT_FLOAT_EQ(game->nextJumpTargetRatio, c.targetMoves ? 0.9f : 0.5f);
  }
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 5);
  // The third case moved the mark to 0.9. The last two reset only the ratio field and ended
  // normal, so the mark stays there, 900 * 0.4 = 360 above the bar's middle.
  EXPECT_FLOAT_EQ(game->jumpBarTargetTransform_onTheBack->transform().localPosition().y, 900 * (0.9f - 0.5f));
  EXPECT_EQ(sounds->lastPlay().clip, Game::kJumpMissSound);
}

TEST_F(JumpPlayTest, PerfectsBuildACappedComboThatOnlyANormalResultClears) {
  Play(GamePlayType::Jump);
  auto perfect = [&] {
    const int64_t before = game->gameScore;
    // Reads the target afresh for each call, since every perfect may have moved it; the distance
    // is then 0.
    EXPECT_EQ(Judge(game->nextJumpTargetRatio), Result::Perfect);
    return game->gameScore - before;
  };
  // The pay is the combo after the hit plus 5, from 6 up to 25. The 21st hit still pays 25 because
  // the combo stops at 20, while the uncapped count goes on to 21 and sets the maximum.
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(perfect(), i + 5);
  EXPECT_EQ(perfect(), 25);  // the 21st
  EXPECT_EQ(game->comboAmount, 20);
  EXPECT_EQ(game->maxComboAmountInCurrentGame, 21);
  EXPECT_FLOAT_EQ(sounds->lastPlay().pitch, 1.40f);

  // The maximum is left alone here, and the short combos below reach only 3, so it must still read
  // 21 at the end.
  game->comboAmount = game->unCappedComboAmount = 0;
  perfect();
  // The pitch climbs from 0.96 by 0.44 / 20 per combo step: 0.982 at one, 1.40 at twenty.
  EXPECT_FLOAT_EQ(sounds->lastPlay().pitch, 0.96f + 0.44f / 20);
  perfect();
  game->nextJumpTargetRatio = 0.5f;
  EXPECT_EQ(Judge(0.62f), Result::Good);
  EXPECT_EQ(game->comboAmount, 2);
  EXPECT_EQ(perfect(), 3 + 5);
  game->nextJumpTargetRatio = 0.5f;
  EXPECT_EQ(Judge(0.9f), Result::Normal);
  EXPECT_EQ(game->comboAmount, 0);
  EXPECT_EQ(game->unCappedComboAmount, 0);
  EXPECT_EQ(game->maxComboAmountInCurrentGame, 21);
}

TEST_F(JumpPlayTest, ManyNormalResultsInARowShowTheHoldHintOncePerTwoMinutes) {
  Play(GamePlayType::Jump);
  // The farthest target from a release at 0, so each of these results is normal and the target
  // never moves.
  game->nextJumpTargetRatio = 1;
  for (int i = 0; i < 30; ++i) Judge(0);
  EXPECT_FALSE(game->TryHoldingDownWarningTransform->activeSelf());
  Judge(0);  // the 31st
  EXPECT_TRUE(game->TryHoldingDownWarningTransform->activeSelf());
  engine->RunFor(5.1);
  EXPECT_FALSE(game->TryHoldingDownWarningTransform->activeSelf());
  Judge(0);
  EXPECT_FALSE(game->TryHoldingDownWarningTransform->activeSelf());
  // 5.1 + 115 = 120.1 s since the hint first showed. One further normal result is enough then, so
  // showing the hint did not start the count of 31 again.
  engine->RunFor(115);
  Judge(0);
  EXPECT_TRUE(game->TryHoldingDownWarningTransform->activeSelf());
}

TEST_F(JumpPlayTest, ReleasingTooFastCostsPointsButABreakForgivesIt) {
  engine->RunFor(2);
  Play(GamePlayType::Jump);
  game->nextJumpTargetRatio = 0.1f;
  // One draw for each of the six perfect releases keeps the target at 0.1, which a hold of 0.1 s
  // reaches.
  eng::GameRandom().Script({0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
  int64_t last = 0;
  for (int i = 0; i < 5; ++i) {
    const int64_t before = game->gameScore;
    HoldAndRelease(0.1);
    last = game->gameScore - before;
  }
  EXPECT_EQ(game->comboAmount, 5);
  // The fifth release in about half a second earns combo 5 plus 5, less 3 for the speed, so 7.
  EXPECT_EQ(last, 5 + 5 - 3);
  EXPECT_EQ(game->miscTemporaryAnimationsHolderTransform->childCount(), 1u);  // one warning a second

  engine->RunFor(20);
  const int64_t before = game->gameScore;
  HoldAndRelease(0.1);
  // After the 20 s break the average reads 60 instead of a mean over the old quick releases, so
  // nothing is taken off: combo 6 plus 5 gives 11.
  EXPECT_FLOAT_EQ(game->GetAverageJumpInterval(), 60);
  EXPECT_EQ(game->gameScore - before, game->comboAmount + 5);
}

TEST_F(JumpPlayTest, SheepRushKeepsTheMostTapsSeenInOneSecond) {
  Play(GamePlayType::SheepRush);
  for (int i = 0; i < 12; ++i) {
    HoldAndRelease(0.01);
    engine->RunFor(0.05);  // a tap every four frames: twelve within 0.75 s
  }
  EXPECT_EQ(game->maxSheepRushTapsPerSecond, 12);
  EXPECT_EQ(game->gameScore, 12);
  EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 12);
  EXPECT_EQ(sounds->lastPlay().clip, Game::kSheepRushTapSound);
  // Each of these taps is alone in its second, so the older times are dropped from the list, yet
  // the maximum of 12 must not sink.
  for (int i = 0; i < 3; ++i) {
    engine->RunFor(2);
    HoldAndRelease(0.02);
  }
  EXPECT_EQ(game->maxSheepRushTapsPerSecond, 12);
  EXPECT_EQ(game->sheepRushTapTimes.size(), 1u);
}

TEST_F(JumpPlayTest, APressOutsideRunningPlayIsIgnoredWithItsRelease) {
  struct Case {
    const char* when;
    std::function<void(Game&)> set;
  };
  const std::vector<Case> cases = {{"before play start", [](Game& g) { g.gameTimeStarted = false; }},
                                   {"while paused", [](Game& g) { g.gamePaused = true; }},
                                   {"after the game", [](Game& g) { g.inGame = false; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    Play(GamePlayType::Jump);
    game->recentReleaseTimes.clear();
    c.set(*game);
    game->PressJumpButton();
    EXPECT_FALSE(game->jumpClickHoldStarted);
    // Play runs again before the release, so only the refused press can be the reason that the
    // release counts for nothing.
    Play(GamePlayType::Jump);
    engine->RunFor(0.5);
    game->ReleaseJumpButton();
    EXPECT_EQ(game->totalSheepJumpsInCurrentGame, 0);
    EXPECT_TRUE(game->recentReleaseTimes.empty());
  }
}

TEST_F(JumpPlayTest, TheBarFadesInWhileHeldAndOutAfter) {
  Play(GamePlayType::Jump);
  game->nextJumpTargetRatio = 0.75f;
  game->PressJumpButton();
  engine->RunFor(0.5);
  auto* group = game->jumpButtonHoldVisualTransform->Get<eng::ui::OpacityGroup>();
  EXPECT_TRUE(game->jumpButtonHoldVisualTransform->activeSelf());
  EXPECT_FLOAT_EQ(group->alpha(), 1);
  EXPECT_FLOAT_EQ(game->jumpBarTargetTransform->Get<eng::ui::OpacityGroup>()->alpha(), 1);
  // The tolerance covers about one frame of hold, 1/60 s or 0.017.
  EXPECT_NEAR(game->jumpButtonHoldVisualImageFill->fillAmount(), 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(game->jumpBarTargetTransform->transform().localPosition().y, 900 * 0.25f);
  game->ReleaseJumpButton();
  engine->RunFor(0.3);
  EXPECT_FLOAT_EQ(group->alpha(), 0);
  EXPECT_FALSE(game->jumpButtonHoldVisualTransform->activeSelf());
  EXPECT_FALSE(game->jumpBarTargetTransform->activeSelf());
}

TEST_F(JumpPlayTest, ATwoFingerHoldBelongsToTheMapOnceHeldAMoment) {
  struct Case {
    GamePlayType type;
    bool twoFingers;
    int frames;  // held, at 60 frames a second
    bool played;
  };
  // At 60 frames a second a two-finger hold in Jump still plays after 0.1 s but not after 0.3 s;
  // SheepRush still allows 0.4 s but not 0.6 s. One finger may hold for 0.6 s in Jump.
  const std::vector<Case> cases = {{GamePlayType::Jump, true, 6, true},      {GamePlayType::Jump, true, 18, false},
                                   {GamePlayType::Jump, false, 36, true},    {GamePlayType::SheepRush, true, 24, true},
                                   {GamePlayType::SheepRush, true, 36, false}};
  eng::InputScript input;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " held " + std::to_string(c.frames) + " frames" +
                 (c.twoFingers ? " with two fingers" : ""));
    Play(c.type);
    game->totalSheepJumpsInCurrentGame = 0;
    // Finger 1 goes down before finger 0, so two fingers are already touching when the press at
    // the second position comes.
    if (c.twoFingers) input.Press({300, 300}, 1);
    input.Press({100, 100});
    input.Wait(c.frames);
    input.Release(0);
    if (c.twoFingers) input.Release(1);
    engine->Step(input.framesPending());
    EXPECT_EQ(game->totalSheepJumpsInCurrentGame, c.played ? 1 : 0);
    engine->RunFor(1);
  }
}

}  // namespace
